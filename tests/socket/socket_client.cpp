// A minimal client of the daemon's control socket, for tests that must run the client as
// another user: socket_client <socket path> <request bytes>
// Sends the bytes as given, ends its sending side, and copies the reply to standard output.
// Exit status: 0 a reply came, 2 the connection was closed without a reply, 1 no connection
// (or no end within 10 seconds).
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
  if (argc != 3) return 1;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::string path = argv[1];
  if (path.size() >= sizeof addr.sun_path) return 1;
  std::memcpy(addr.sun_path, path.data(), path.size());
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    std::perror("connect");
    return 1;
  }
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
