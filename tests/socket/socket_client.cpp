// A minimal client of the daemon's control socket, for tests that must run the client as
// another user: socket_client <socket path> <request bytes>
// Sends the bytes as given, ends its sending side, and copies the reply to standard output.
// Exit status: 0 a reply came, 2 the connection was closed without a reply, 1 no connection
// (or no end within 10 seconds).
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "base/unix_socket.hpp"

int main(int argc, char** argv) {
  if (argc != 3) return 1;
  auto connected = zimbrel::base::unix_socket::connect(argv[1]);
  if (!connected) {
    std::fprintf(stderr, "connect: error.%s\n", zimbrel::error_name(connected.error()).data());
    return 1;
  }
  const int fd = *connected;
  std::string request = argv[2];
  // The daemon may have closed the connection before the request is sent: no reply.
  if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) < 0) return 2;
  ::shutdown(fd, SHUT_WR);
  std::string reply;
  char chunk[4096];
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 10000) <= 0) return 1;
    ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n < 0) return reply.empty() ? 2 : 0;  // a reset after no reply counts as no reply
    if (n == 0) break;
    reply.append(chunk, static_cast<std::size_t>(n));
  }
  std::fwrite(reply.data(), 1, reply.size(), stdout);
  return reply.empty() ? 2 : 0;
}
