#include "stderr_line.hpp"

#include <unistd.h>

#include <cerrno>

namespace ptsl {

void write_stderr_line(std::string_view line) {
  const char* p = line.data();
  std::size_t left = line.size();
  while (left > 0) {
    const ssize_t n = ::write(STDERR_FILENO, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;  // nothing sensible to do when standard error is gone
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

}  // namespace ptsl
