#pragma once
// Writes to a descriptor that others share (standard error) by calls that never wait, whatever
// its flags, which belong to everyone that shares it and are left alone. A poll that reports room
// is no promise to a write that may block: another writer of the same pipe may take the room
// first, and a terminal reports room while less than a line fits. So the write itself must be
// one that cannot wait. How that is had depends on what the descriptor is, and on the system.
#include <sys/stat.h>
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
    none,    // no write that cannot wait is to be had: nothing is written
    gone,    // its reader is gone (a FIFO with none): every write fails with EPIPE
    write,   // write(2) on the descriptor itself: a regular file, or a descriptor non-blocking already
    send,    // send(2) with MSG_DONTWAIT on the descriptor itself: a socket
    own,     // write(2) on a non-blocking description of the caller's own, of the same pipe or terminal
    splice,  // splice(2) with SPLICE_F_NONBLOCK from a pipe of the caller's own that holds the piece:
             // a pipe or FIFO that cannot be opened anew (Linux)
  };

  NonblockingWriter() noexcept = default;
  // For the forms below: `own`, the description of the caller's own (Way::own).
  NonblockingWriter(int fd, Way way, UniqueFd own = {}) noexcept
      : fd_(way == Way::own ? own.get() : fd), way_(way), held_(std::move(own)) {}
  // Way::splice: `pipe`, a descriptor of the pipe's own, held for the try so that the pipe it was
  // found to be is the one written, though the descriptor it came from be replaced meanwhile;
  // `through_read` and `through_write`, the ends of the caller's own pipe, non-blocking and empty.
  NonblockingWriter(UniqueFd pipe, UniqueFd through_read, UniqueFd through_write) noexcept
      : fd_(pipe.get()),
        way_(Way::splice),
        held_(std::move(pipe)),
        through_read_(std::move(through_read)),
        through_write_(std::move(through_write)) {}

  Way way() const noexcept { return way_; }
  // Whether anything can be written this way.
  explicit operator bool() const noexcept { return way_ != Way::none; }

  // As much of `data` as goes at once: the bytes written (on a terminal or a socket, perhaps part
  // of it; on a pipe, up to PIPE_BUF bytes all or nothing), or -1 with errno: EAGAIN when nothing
  // goes now (always, with Way::none), EINTR, or the descriptor's failure (EPIPE, EBADF...). A
  // pipe whose reader is gone raises SIGPIPE too, as a write to it does (a socket's send does not).
  ssize_t write(const void* data, std::size_t size) const noexcept;

  // Waits up to `timeout_ms` for the descriptor to report room (a poll: no promise); whether it
  // did. At once with Way::none.
  bool wait_for_room(int timeout_ms) const noexcept;

 private:
  // Way::splice: this system's form, the only one that makes it.
  ssize_t write_spliced(const void* data, std::size_t size) const noexcept;

  int fd_ = -1;
  Way way_ = Way::none;
  UniqueFd held_;
  UniqueFd through_read_;
  UniqueFd through_write_;
};

// How `fd` is written without waiting on this system. A pipe, a FIFO or a terminal gets a
// non-blocking description of the caller's own where the system can open it anew, so the shared
// one's flags are never touched: on Linux through /proc/self/fd; on macOS and the BSDs a terminal
// by its name and (macOS) a FIFO by its path, an anonymous pipe not at all. Where it cannot be opened, a pipe or FIFO
// on Linux (another user's: EACCES; no /proc) is written through splice, and anything else gets
// what the portable form below finds: nothing for a terminal of another user, nor on macOS and
// the BSDs for a blocking anonymous pipe.
NonblockingWriter nonblocking_writer(int fd) noexcept;

namespace portable {
// Only what cannot wait as it is: a regular file (it never waits on a reader), a socket (through
// MSG_DONTWAIT), /dev/null, and a descriptor non-blocking already, whose flags another sharer may
// yet change between the look and the write; a blocking pipe, FIFO or terminal gets Way::none.
NonblockingWriter nonblocking_writer(int fd) noexcept;

// `fd`, found to be `st` (a pipe, a FIFO or a terminal), opened anew by `path`, a name that leads
// to it: a non-blocking description of the caller's own, checked to be the same file (Way::own);
// a FIFO that nobody reads, Way::gone (a write would fail with EPIPE); else Way::none (the open
// refused, or `path` leads elsewhere now).
NonblockingWriter reopened(int fd, const struct stat& st, const char* path) noexcept;
}  // namespace portable

}  // namespace zimbrel::base::os
