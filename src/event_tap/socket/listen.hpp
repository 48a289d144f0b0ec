#pragma once
// The control socket's file steps at start-up, up to a listening descriptor.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zimbrel::event_tap::socket {

// The size of the path field in this platform's Unix-domain socket address, and so the
// longest socket path we accept: one that long takes every byte, with no terminator.
inline constexpr std::size_t max_socket_path = 104;

// What the socket block's file steps came to.
struct ControlSocket {
  std::optional<int> fd;      // the listening descriptor; nothing when the block is skipped
  bool other_daemon = false;  // another daemon runs for this home: this one must not
};

// The socket block's file steps: create the support folder (one level), lock it for the life
// of the process, build the socket path, clear a stale socket, check the length, listen. Every
// skip prints one line that says why: a failed listen "socket listen failed: error.<Name>"
// (another daemon for this home, holding the lock or answering on the socket, is AddressInUse),
// the others a warning. The socket path is returned through `path_out`.
ControlSocket open_control_socket(std::string_view support_dir, std::string* path_out = nullptr);

// Closes a listening socket that nobody is to serve and removes its file, so that a client is
// refused at once instead of waiting in its queue.
void close_control_socket(int fd, const std::string& path);

}  // namespace zimbrel::event_tap::socket
