#pragma once
// A client of line-based Unix-socket servers (the desktop's control socket, the daemon's):
// connect, send one line, read the whole reply until the server closes, all within a bound.
#include <chrono>
#include <expected>
#include <string>
#include <string_view>

namespace zimbrel::sim {

// Sends `line` (a newline is added when missing) and returns everything the server writes
// before closing. The error is a short description ("connect: FileNotFound", "timeout", ...).
std::expected<std::string, std::string> send_line(const std::string& socket_path, std::string_view line,
                                                  std::chrono::milliseconds timeout);

}  // namespace zimbrel::sim
