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

// The reply's pace. A reply goes out as fast as its client takes it, however long the reply and
// however long the taking lasts, for as long as the client keeps up a pace. Its connection is
// closed without the rest only
// - when the client has taken nothing for `reply_grace`, or
// - when the reply is older than `reply_grace` and the client has taken less than `reply_pace`
//   bytes for each second of the reply's age.
// What the system holds for the client counts as taken. A cut reply simply ends: the client sees
// the end of the stream, which may fall on a line's end, so nothing tells a cut reply from a
// shorter whole one.
inline constexpr std::size_t reply_pace = 64 * 1024;  // bytes a second
inline constexpr std::chrono::milliseconds reply_grace{5000};

// When a reply that began at `began`, of which `taken` bytes were taken, the last of them at
// `progressed`, is closed unless more is taken before: the rule above.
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
