#include "stderr_line.hpp"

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
      if (errno == EINTR) continue;
      return;  // nothing sensible to do when standard error is gone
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
