/*
 * Sockets are made or accepted first and flagged close-on-exec after; one that cannot be flagged
 * is closed, not returned.
 */
#include "base/os/cloexec_socket.hpp"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace zimbrel::base::os::portable {

namespace {

// Marks a fresh descriptor close-on-exec, or closes it.
int close_on_exec(int fd) {
  // A failed call's -1 passes straight through with its own errno.
  if (fd < 0 || ::fcntl(fd, F_SETFD, FD_CLOEXEC) == 0) return fd;
  const int err = errno;
  ::close(fd);
  // close may overwrite errno; the caller sees fcntl's.
  errno = err;
  return -1;
}

}  // namespace

int socket_cloexec(int domain, int type) { return close_on_exec(::socket(domain, type, 0)); }

int accept_cloexec(int listening) { return close_on_exec(::accept(listening, nullptr, nullptr)); }

}  // namespace zimbrel::base::os::portable
