#pragma once
// One accepted connection of the control socket: who the peer is, how long it may take to
// send its request line, writing the reply without waiting for the client.
#include <array>
#include <chrono>
#include <string_view>

#include "event_tap/socket/request.hpp"

namespace zimbrel::event_tap::socket {

// A client must send its whole request line within this time, or it is closed without a reply,
// and must take its whole reply within this time from the reply's beginning, or it is closed
// without the rest: a silent client does not hold its connection for longer.
inline constexpr std::chrono::milliseconds request_time_limit{5000};

// True when the peer of the connected socket runs under this process's own user id. The
// requests can run AppleScript, so other users are not served.
bool peer_is_own_user(int fd);

// Writes what the connection takes without waiting; returns the number of bytes written: all of
// them, or fewer when the connection's buffer is full. A failed write counts as all written
// (there is no one left to write to).
std::size_t write_reply_now(int fd, std::string_view text);

}  // namespace zimbrel::event_tap::socket
