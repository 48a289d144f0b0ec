// The start-up bench's floor: binds and listens on the Unix socket named by its argument, then
// waits to be killed.
#include <sys/socket.h>
#include <unistd.h>

#include "base/unix_socket.hpp"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  auto fd = zimbrel::base::unix_socket::bind(argv[1]);
  if (!fd || ::listen(*fd, 128) != 0) return 1;
  for (;;) ::pause();
}
