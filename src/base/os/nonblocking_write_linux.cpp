#include "base/os/nonblocking_write.hpp"

#include <fcntl.h>
#include <limits.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace zimbrel::base::os {

namespace {

// Whether `fd` is the master side of a pseudo-terminal, which an open through /proc would not
// give again: it would make a new terminal.
bool pty_master(int fd) {
  unsigned n = 0;
  return ::ioctl(fd, TIOCGPTN, &n) == 0;
}

// A pipe or FIFO written without opening it: each piece is put into a pipe of the caller's own by
// one write, then moved into `fd`'s by splice, which does not wait and moves the piece whole or
// not at all (it takes a buffer of the pipe, all of one write, and needs a free one in the target
// pipe: a pipe whose buffers are all taken, though their last have room, takes nothing).
NonblockingWriter spliced(int fd) noexcept {
  UniqueFd pipe(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
  struct stat st {};
  int through[2];
  if (!pipe || ::fstat(pipe.get(), &st) != 0 || !S_ISFIFO(st.st_mode) ||
      ::pipe2(through, O_NONBLOCK | O_CLOEXEC) != 0) {
    return portable::nonblocking_writer(fd);
  }
  return {std::move(pipe), UniqueFd(through[0]), UniqueFd(through[1])};
}

}  // namespace

// A pipe, a FIFO or a terminal opened anew through /proc/self/fd gives a description of the
// caller's own on the same object, non-blocking without touching the one it shares. A regular
// file is not opened anew (the new description would write at an offset of its own, over what
// others write), nor a socket (it cannot be opened that way), nor any other device (opening one
// anew may do more than give it again). A pipe or FIFO that cannot be opened so (another user's:
// the open is refused) is written through splice; a terminal that cannot, as the portable form
// finds. What `fd` was replaced with meanwhile (dup2) is taken as it is now, by the next try.
NonblockingWriter nonblocking_writer(int fd) noexcept {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return portable::nonblocking_writer(fd);
  if (!S_ISFIFO(st.st_mode) && !(S_ISCHR(st.st_mode) && ::isatty(fd) == 1 && !pty_master(fd))) {
    return portable::nonblocking_writer(fd);
  }
  char path[32];
  std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
  NonblockingWriter own = portable::reopened(fd, st, path);
  if (own) return own;
  return S_ISFIFO(st.st_mode) ? spliced(fd) : portable::nonblocking_writer(fd);
}

// The caller's own pipe is empty between calls, so the piece goes into it whole, in one buffer,
// which splice then moves whole. What it did not move is read back out and dropped (the caller
// keeps it), so that the next piece does not join it there.
ssize_t NonblockingWriter::write_spliced(const void* data, std::size_t size) const noexcept {
  const ssize_t held = ::write(through_write_.get(), data, std::min<std::size_t>(size, PIPE_BUF));
  if (held <= 0) return held;
  const ssize_t moved = ::splice(through_read_.get(), nullptr, fd_, nullptr, std::size_t(held), SPLICE_F_NONBLOCK);
  if (moved != held) {
    const int error = errno;
    char rest[PIPE_BUF];
    while (::read(through_read_.get(), rest, sizeof rest) > 0) {
    }
    errno = error;
  }
  return moved;
}

}  // namespace zimbrel::base::os
