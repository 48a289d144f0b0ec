#pragma once
// Writes to a descriptor that others share (standard error) by calls that never wait, whatever
// its flags, which belong to everyone that shares it and are left alone. A poll that reports room
// is no promise to a write that may block: another writer of the same pipe may take the room
// first, and a terminal reports room while less than a line fits. So the write itself must be
// one that cannot wait. How that is had depends on what the descriptor is, and on the system.
#include <sys/types.h>

#include <cstddef>
#include <utility>

#include "base/unique_fd.hpp"

namespace zimbrel::base::os {

// Writes to one descriptor without ever waiting, as it was found when the writer was made. Made
// for one try and dropped: what the descriptor is may change between tries (dup2), and a
// description of its own kept for longer would keep a replaced pipe open. Allocates nothing.
class NonblockingWriter {
 public:
  enum class Way : unsigned char {
    none,   // no write that cannot wait is to be had: nothing is written
    gone,   // its reader is gone (a FIFO with none): every write fails with EPIPE
    write,  // write(2) on the descriptor itself: a regular file, or a descriptor non-blocking already
    send,   // send(2) with MSG_DONTWAIT on the descriptor itself: a socket
    own,    // write(2) on a non-blocking description of the caller's own, of the same pipe or terminal
  };

  NonblockingWriter() noexcept = default;
  // For the forms below: `own`, the description of the caller's own (Way::own).
  NonblockingWriter(int fd, Way way, UniqueFd own = {}) noexcept
      : fd_(way == Way::own ? own.get() : fd), way_(way), own_(std::move(own)) {}

  Way way() const noexcept { return way_; }
  // Whether anything can be written this way.
  explicit operator bool() const noexcept { return way_ != Way::none; }

  // As much of `data` as goes at once: the bytes written (on a terminal or a socket, perhaps part
  // of it; on a pipe, up to PIPE_BUF bytes all or nothing), or -1 with errno: EAGAIN when nothing
  // goes now (always, with Way::none), EINTR, or the descriptor's failure (EPIPE, EBADF...).
  ssize_t write(const void* data, std::size_t size) const noexcept;

  // Waits up to `timeout_ms` for the descriptor to report room (a poll: no promise); whether it
  // did. At once with Way::none.
  bool wait_for_room(int timeout_ms) const noexcept;

 private:
  int fd_ = -1;
  Way way_ = Way::none;
  UniqueFd own_;
};

// How `fd` is written without waiting on this system. On Linux a pipe, a FIFO or a terminal gets
// a non-blocking description of the caller's own, opened through /proc/self/fd, so the shared
// one's flags are never touched; where that cannot be opened (no /proc, a terminal of another
// user: EACCES), what the portable form below finds.
NonblockingWriter nonblocking_writer(int fd) noexcept;

namespace portable {
// Only what cannot wait as it is: a regular file (it never waits on a reader), a socket (through
// MSG_DONTWAIT), /dev/null, and a descriptor non-blocking already, whose flags another sharer may
// yet change between the look and the write; a blocking pipe, FIFO or terminal gets Way::none.
NonblockingWriter nonblocking_writer(int fd) noexcept;
}  // namespace portable

}  // namespace zimbrel::base::os
