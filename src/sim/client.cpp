/*
 * Implements send_line: checks that the path fits a socket address, connects, writes the request
 * in full with a trailing newline, then reads until the server closes. A single deadline taken on
 * entry bounds all of the reading. A failed connect is sorted: a refused connection, a missing
 * file or a non-directory path count as no server, and a refused connection alone marks a socket
 * left behind.
 */
#include "sim/client.hpp"

#include <fmt/format.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "base/unix_socket.hpp"

namespace zimbrel::sim {

std::expected<std::string, NoReply> send_line(const std::string& socket_path, std::string_view line,
                                              std::chrono::milliseconds timeout) {
  using clock = std::chrono::steady_clock;
  auto deadline = clock::now() + timeout;
  if (!base::unix_socket::address(socket_path)) return std::unexpected(NoReply{"path too long"});
  auto connected = base::unix_socket::connect(socket_path);
  if (!connected) {
    const Error e = connected.error();
    const bool refused = e == Error::ConnectionRefused;
    const bool no_server = refused || e == Error::FileNotFound || e == Error::NotDir;
    return std::unexpected(NoReply{fmt::format("connect: {}", error_name(e)), no_server, refused});
  }
  int fd = *connected;
  std::string request(line);
  if (request.empty() || request.back() != '\n') request += '\n';
  std::size_t off = 0;
  while (off < request.size()) {
    // MSG_NOSIGNAL makes a peer that already closed give an error instead of raising SIGPIPE.
    ssize_t n = ::send(fd, request.data() + off, request.size() - off, MSG_NOSIGNAL);
    if (n <= 0) break;  // the server may close early; read what it said
    off += static_cast<std::size_t>(n);
  }
  std::string reply;
  char buf[8192];
  for (;;) {
    // The time left is recomputed on each pass, so EINTR retries and empty polls never run past
    // the deadline.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
    if (left <= 0) {
      ::close(fd);
      return std::unexpected(NoReply{"timeout"});
    }
    pollfd p{fd, POLLIN, 0};
    int r = ::poll(&p, 1, static_cast<int>(left));
    if (r < 0 && errno == EINTR) continue;
    // A poll that times out loops back to the deadline check, which then reports timeout and drops
    // any partial reply.
    if (r <= 0) continue;
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    reply.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return reply;
}

}  // namespace zimbrel::sim
