#pragma once
// A client of line-based Unix-socket servers (the desktop's control socket, the daemon's):
// connect, send one line, read the whole reply until the server closes, all within a bound.
#include <chrono>
#include <expected>
#include <string>
#include <string_view>

namespace zimbrel::sim {

// Why a request got no reply.
struct NoReply {
  std::string why;  // a short description: "connect: FileNotFound", "timeout", ...
  // Nothing serves the path: no socket is there, or (`socket_left`) one that no process
  // listens on, left by one that ended.
  bool no_server = false;
  bool socket_left = false;
};

// Sends `line` (a newline is added when missing) and returns everything the server writes
// before closing.
std::expected<std::string, NoReply> send_line(const std::string& socket_path, std::string_view line,
                                              std::chrono::milliseconds timeout);

}  // namespace zimbrel::sim
