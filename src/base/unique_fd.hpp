#pragma once
// A file descriptor with one owner, closed when the owner goes or takes another. Header only,
// with no other dependency, so the transport library can include it alone.
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace zimbrel::base {

class UniqueFd {
 public:
  UniqueFd() noexcept = default;
  explicit UniqueFd(int fd) noexcept : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    reset(other.release());
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { reset(); }

  // The descriptor, still owned; -1 when there is none.
  int get() const noexcept { return fd_; }
  explicit operator bool() const noexcept { return fd_ >= 0; }
  // The descriptor, no longer owned: the caller closes it.
  int release() noexcept { return std::exchange(fd_, -1); }
  // Closes the descriptor held, if any, and owns `fd` instead. errno is left as it was, so a
  // failed open's errno is still there after `reset(open(...))`.
  void reset(int fd = -1) noexcept {
    if (const int old = std::exchange(fd_, fd); old >= 0 && old != fd) {
      const int error = errno;
      ::close(old);
      errno = error;
    }
  }

 private:
  int fd_ = -1;
};

}  // namespace zimbrel::base
