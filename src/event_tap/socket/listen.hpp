#pragma once
// The control socket's file steps at start-up, up to a listening descriptor.
#include <cstddef>
#include <optional>
#include <string_view>

namespace zimbrel::event_tap::socket {

// Longest control-socket path the daemon listens on: the size of the path field of the
// platform's Unix-domain socket address. A path of exactly this length fills the field.
inline constexpr std::size_t max_socket_path = 104;

// The socket block's file steps: create the support folder (one level), build the socket
// path, clear a stale socket, check the length, listen. Returns the listening descriptor,
// or nothing when the block is skipped; a failed listen prints
// "socket listen failed: error.<Name>". The socket path is returned through `path_out`.
std::optional<int> open_control_socket(std::string_view support_dir, std::string* path_out = nullptr);

}  // namespace zimbrel::event_tap::socket
