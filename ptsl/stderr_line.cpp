#include "stderr_line.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "base/utf8.hpp"

namespace ptsl {

void write_stderr_line(std::string_view line) {
  const char* p = line.data();
  std::size_t left = line.size();
  while (left > 0) {
    const ssize_t n = ::write(STDERR_FILENO, p, left);
    if (n < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK) {  // non-blocking: wait for room all the same
        pollfd err{STDERR_FILENO, POLLOUT, 0};
        (void)::poll(&err, 1, -1);
      } else if (errno != EINTR) {
        return;  // nothing sensible to do when standard error is gone
      }
      continue;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

void write_stderr_line(std::string_view prefix, std::string_view outside) {
  std::string line(prefix);
  zimbrel::utf8::append_escaped(line, outside);
  line += '\n';
  write_stderr_line(line);
}

}  // namespace ptsl
