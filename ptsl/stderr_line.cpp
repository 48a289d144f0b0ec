#include "stderr_line.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "base/line_queue.hpp"
#include "base/never_destroyed.hpp"
#include "base/os/nonblocking_write.hpp"
#include "base/utf8.hpp"

namespace ptsl {

namespace {

// What may wait: the library's lines are short, and a few hundred of them are enough to see
// what happened while standard error took nothing.
constexpr std::size_t queue_bytes = std::size_t{64} << 10;

// How long a line that must not wait for the thread, but had to, is waited for: as long as the
// lines queued before the fatal line are.
constexpr std::chrono::milliseconds at_once_wait = std::chrono::seconds(1);

void left_out_line(std::size_t n, std::string& out) {
  out += "ptsl: ";
  out += std::to_string(n);
  out += n == 1 ? " line" : " lines";
  out += " left out: standard error did not take them\n";
}

// Never destroyed: its thread lives for the process, and lines may come while it ends.
zimbrel::base::LineQueue& queue() noexcept {
  static zimbrel::base::NeverDestroyed<zimbrel::base::LineQueue> q(queue_bytes, left_out_line);
  return *q;
}

// At the process's end (the library is never unloaded before it): what still waits is written
// while standard error takes it, so a program that ends right after a failed request (ptsl-send)
// still says why; a standard error that takes nothing ends it at once.
__attribute__((destructor)) void write_what_waits() { (void)queue().finish(std::chrono::seconds(1), true); }

}  // namespace

void start_lines() noexcept {
  static const bool started = (queue().queue_lines(), true);
  (void)started;
}

void write_stderr_line(std::string_view line) noexcept { queue().write(line); }

void write_stderr_line_at_once(std::string_view line) noexcept { queue().write_at_once(line, at_once_wait); }

void write_stderr_line(std::string_view prefix, std::string_view outside) {
  std::string line(prefix);
  zimbrel::utf8::append_escaped(line, outside);
  line += '\n';
  write_stderr_line(line);
}

bool finish_lines(std::chrono::milliseconds bound) noexcept { return queue().finish(bound); }

bool write_fatal_line(std::string_view text, std::chrono::steady_clock::time_point until) noexcept {
  const zimbrel::base::os::NonblockingWriter err = zimbrel::base::os::nonblocking_writer(STDERR_FILENO);
  if (!err) return queue().write_last(text, until);
  while (!text.empty()) {
    const ssize_t n = err.write(text.data(), text.size());
    if (n > 0) {
      text.remove_prefix(std::size_t(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if ((n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) || !err) return false;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
    if (left <= 0 || !err.wait_for_room(int(std::min<long long>(left, 60'000)))) return false;
  }
  return true;
}

}  // namespace ptsl
