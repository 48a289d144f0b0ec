#pragma once
// One accepted connection of the control socket: who the peer is, how long it may take to
// send its request line and to take its reply, writing the reply without waiting for the client.
#include <array>
#include <chrono>
#include <cstddef>
#include <string_view>

#include "event_tap/socket/request.hpp"

namespace zimbrel::event_tap::socket {

// A client must send its whole request line within this time, or it is closed without a reply: a
// silent client does not hold its connection for longer.
inline constexpr std::chrono::milliseconds request_time_limit{5000};

// A client taking its reply may take it at its own pace, however long the reply, as long as it
// keeps up this pace: it is closed without the rest when it has taken nothing for
// `request_time_limit`, or when, past the reply's first `request_time_limit`, what it has taken
// falls below `reply_pace` bytes for each second since the reply began. What the system holds for
// the client counts as taken.
inline constexpr std::size_t reply_pace = 64 * 1024;

// When a reply that began at `began`, of which `taken` bytes were taken, the last of them at
// `progressed`, is closed unless more is taken before.
std::chrono::steady_clock::time_point reply_deadline(std::chrono::steady_clock::time_point began,
                                                     std::chrono::steady_clock::time_point progressed,
                                                     std::size_t taken);

// True when the peer of the connected socket runs under this process's own user id. The
// requests can run AppleScript, so other users are not served.
bool peer_is_own_user(int fd);

// Writes what the connection takes without waiting; returns the number of bytes written: all of
// them, or fewer when the connection's buffer is full. A failed write counts as all written
// (there is no one left to write to).
std::size_t write_reply_now(int fd, std::string_view text);

}  // namespace zimbrel::event_tap::socket
