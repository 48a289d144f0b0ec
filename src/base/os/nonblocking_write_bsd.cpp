#include "base/os/nonblocking_write.hpp"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/param.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace zimbrel::base::os {

namespace {

// Whether `fd` is the master side of a pseudo-terminal, which an open by its name would not give
// again: it would make a new terminal. Where the system cannot tell, any terminal might be.
bool pty_master(int fd) {
#if defined(TIOCPTYGNAME)
  char name[128];  // the size the request is defined with
  return ::ioctl(fd, TIOCPTYGNAME, name) == 0;
#elif defined(TIOCPTMASTER)
  return ::ioctl(fd, TIOCPTMASTER) == 0;
#else
  (void)fd;
  return true;
#endif
}

}  // namespace

// These systems have no /proc/self/fd, and /dev/fd/N gives the very description that N has (with
// its flags, which are everyone's), not one of the caller's own. But a terminal has a name and, on
// macOS, a FIFO a path, and either opened anew by it gives a description of the caller's own, which
// is checked to be the same file before it is written (the name may lead elsewhere by then, and
// what is there is opened all the same). An anonymous pipe has no name: a blocking one, and a
// terminal or FIFO that cannot be opened (another user's), get what the portable form finds, which
// writes nothing to them; what would be written stays with the caller (a queue keeps it for its
// thread).
NonblockingWriter nonblocking_writer(int fd) noexcept {
  struct stat st {};
  char path[MAXPATHLEN];
  if (::fstat(fd, &st) == 0) {
#if defined(F_GETPATH)
    if (S_ISFIFO(st.st_mode) && ::fcntl(fd, F_GETPATH, path) != -1) {
      if (NonblockingWriter own = portable::reopened(fd, st, path)) return own;
    }
#endif
    if (S_ISCHR(st.st_mode) && ::isatty(fd) == 1 && !pty_master(fd) && ::ttyname_r(fd, path, sizeof path) == 0) {
      if (NonblockingWriter own = portable::reopened(fd, st, path)) return own;
    }
  }
  return portable::nonblocking_writer(fd);
}

// Not made here: no splice.
ssize_t NonblockingWriter::write_spliced(const void*, std::size_t) const noexcept {
  errno = EAGAIN;
  return -1;
}

}  // namespace zimbrel::base::os
