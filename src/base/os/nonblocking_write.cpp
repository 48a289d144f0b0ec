/*
 * Carries out a NonblockingWriter's chosen way, and holds the portable choice of way: what can be
 * written without waiting as the descriptor stands, and the reopening of a pipe, FIFO or terminal
 * as a non-blocking description of the caller's own.
 */
#include "base/os/nonblocking_write.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace zimbrel::base::os {

namespace {

#if defined(MSG_NOSIGNAL)
// MSG_NOSIGNAL makes a send to a closed peer fail with EPIPE and raise no SIGPIPE.
constexpr int send_flags = MSG_DONTWAIT | MSG_NOSIGNAL;
#else
constexpr int send_flags = MSG_DONTWAIT;  // macOS: SIGPIPE as a write would raise it
#endif

}  // namespace

ssize_t NonblockingWriter::write(const void* data, std::size_t size) const noexcept {
  switch (way_) {
    case Way::none: errno = EAGAIN; return -1;
    case Way::gone: errno = EPIPE; return -1;
    case Way::send: return ::send(fd_, data, size, send_flags);
    case Way::write:
    // For Way::own the constructor has set fd_ to the held description, so one write serves both.
    case Way::own: return ::write(fd_, data, size);
    case Way::splice: return write_spliced(data, size);
  }
  // Reached only by a value outside the enum, taken as nothing going now.
  errno = EAGAIN;
  return -1;
}

bool NonblockingWriter::wait_for_room(int timeout_ms) const noexcept {
  if (way_ == Way::none) return false;
  if (way_ == Way::gone) return true;  // the write says so at once
  pollfd room{fd_, POLLOUT, 0};
  return ::poll(&room, 1, timeout_ms) != 0;  // an error too: the write says which at once
}

namespace portable {

NonblockingWriter nonblocking_writer(int fd) noexcept {
  using Way = NonblockingWriter::Way;
  struct stat st {};
  // A closed descriptor: its write fails at once, and says so.
  if (::fstat(fd, &st) != 0) return {fd, Way::write};
  if (S_ISREG(st.st_mode)) return {fd, Way::write};
  if (S_ISSOCK(st.st_mode)) return {fd, Way::send};
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0 && (flags & O_NONBLOCK) != 0) return {fd, Way::write};
  if (S_ISCHR(st.st_mode)) {
    struct stat null {};
    // Compared by device number, so any name for /dev/null counts; writes there never wait.
    if (::stat("/dev/null", &null) == 0 && S_ISCHR(null.st_mode) && null.st_rdev == st.st_rdev) return {fd, Way::write};
  }
  return {};
}

NonblockingWriter reopened(int fd, const struct stat& st, const char* path) noexcept {
  using Way = NonblockingWriter::Way;
  UniqueFd own(::open(path, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  // A FIFO opened write-only and non-blocking with no reader fails with ENXIO.
  if (!own && errno == ENXIO && S_ISFIFO(st.st_mode)) return {fd, Way::gone};
  struct stat again {};
  if (!own || ::fstat(own.get(), &again) != 0 || again.st_dev != st.st_dev || again.st_ino != st.st_ino) return {};
  return {fd, Way::own, std::move(own)};
}

}  // namespace portable

}  // namespace zimbrel::base::os
