#pragma once
// One accepted connection of the control socket: who the peer is, how long it may take to
// send its request line, writing the reply.
#include <array>
#include <chrono>
#include <string_view>

#include "event_tap/socket/request.hpp"

namespace zimbrel::event_tap::socket {

// A client must send its whole request line within this time, or it is closed without a reply:
// a silent client does not hold its connection for longer.
inline constexpr std::chrono::milliseconds request_time_limit{5000};

// True when the peer of the connected socket runs under this process's own user id. The
// requests can run AppleScript, so other users are not served.
bool peer_is_own_user(int fd);

// Writes the whole text in pieces of at most one buffer; errors end the writing silently.
void write_reply(int fd, std::string_view text);

// Writes what the connection takes without waiting; returns the number of bytes written (all
// of them, or fewer when the client's side is full or the writing failed: a failed write
// counts as done).
std::size_t write_reply_now(int fd, std::string_view text);

}  // namespace zimbrel::event_tap::socket
