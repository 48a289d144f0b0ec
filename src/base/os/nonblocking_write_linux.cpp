#include "base/os/nonblocking_write.hpp"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

namespace zimbrel::base::os {

namespace {

// Whether `fd` is the master side of a pseudo-terminal, which an open through /proc would not
// give again: it would make a new terminal.
bool pty_master(int fd) {
  unsigned n = 0;
  return ::ioctl(fd, TIOCGPTN, &n) == 0;
}

}  // namespace

// A pipe, a FIFO or a terminal opened anew through /proc/self/fd gives a description of the
// caller's own on the same object, non-blocking without touching the one it shares. A regular
// file is not opened anew (the new description would write at an offset of its own, over what
// others write), nor a socket (it cannot be opened that way), nor any other device (opening one
// anew may do more than give it again).
NonblockingWriter nonblocking_writer(int fd) noexcept {
  using Way = NonblockingWriter::Way;
  struct stat st {};
  if (::fstat(fd, &st) != 0) return portable::nonblocking_writer(fd);
  if (!S_ISFIFO(st.st_mode) && !(S_ISCHR(st.st_mode) && ::isatty(fd) == 1 && !pty_master(fd))) {
    return portable::nonblocking_writer(fd);
  }
  char path[32];
  std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
  UniqueFd own(::open(path, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  // A FIFO that nobody reads: a write would fail with EPIPE at once.
  if (!own && errno == ENXIO && S_ISFIFO(st.st_mode)) return {fd, Way::gone};
  struct stat again {};
  // What `fd` was replaced with meanwhile (dup2) is taken as it is now, by the next try.
  if (!own || ::fstat(own.get(), &again) != 0 || again.st_dev != st.st_dev || again.st_ino != st.st_ino) {
    return portable::nonblocking_writer(fd);
  }
  return {fd, Way::own, std::move(own)};
}

}  // namespace zimbrel::base::os
