// glibc keeps what a thread frees in its arena, resident, until told to give it back; musl and
// other C libraries on Linux return free pages by themselves. The C library names itself in
// <features.h>, which must come before the test: no header below is sure to include it.
#include <features.h>

#include "base/os/heap_trim.hpp"

#if defined(__GLIBC__)
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#endif

namespace zimbrel::base::os {

void trim_heap() {
#if defined(__GLIBC__)
  (void)::malloc_trim(0);
#endif
}

HeapFigures heap_figures() {
  HeapFigures f;
#if defined(__GLIBC__)
  f.free = ::mallinfo2().fordblks;
  // "size resident shared ..." in pages.
  const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return f;
  char text[160];
  const ssize_t n = ::read(fd, text, sizeof text);
  ::close(fd);
  if (n <= 0) return f;
  const char* const end = text + n;
  const char* const space = std::find(static_cast<const char*>(text), end, ' ');
  std::size_t pages = 0;
  if (space != end && std::from_chars(space + 1, end, pages).ec == std::errc())
    f.resident = pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
#endif
  return f;
}

void keep_heap_thresholds() {
#if defined(__GLIBC__)
  // glibc's starting values; naming either stops both from moving.
  constexpr int starting_threshold = 128 * 1024;
  (void)::mallopt(M_MMAP_THRESHOLD, starting_threshold);
  (void)::mallopt(M_TRIM_THRESHOLD, starting_threshold);
#endif
}

}  // namespace zimbrel::base::os
