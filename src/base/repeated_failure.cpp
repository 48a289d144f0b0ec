#include "base/repeated_failure.hpp"

#include <fmt/format.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <iterator>
#include <mutex>
#include <new>
#include <optional>

#include "base/log.hpp"
#include "base/thread.hpp"

namespace zimbrel::log {

namespace {

using Clock = std::chrono::steady_clock;

// The failures of one prefix and error.
struct Run {
  std::string_view prefix;
  Error error;
  Clock::time_point said;    // when the last line was written
  std::uint64_t unsaid = 0;  // failures since then that no line has counted yet
};

// Writes the run's line: plain, or with the count of `more`.
void write_line(const Run& r, std::uint64_t more, std::string_view preface) {
  fmt::memory_buffer out;
  try {
    out.append(preface);
    out.append(r.prefix);
    fmt::format_to(std::back_inserter(out), "error.{}", error_name(r.error));
    if (more != 0) fmt::format_to(std::back_inserter(out), " ({} more since the last line)", more);
    out.push_back('\n');
  } catch (const std::bad_alloc&) {
    return;
  }
  write({out.data(), out.size()});
}

// Every run, and the thread that says what a run left unsaid.
class Runs {
 public:
  void failed(std::string_view prefix, Error e, std::string_view preface) {
    std::lock_guard guard(lock_);  // held while writing, so that a run's lines keep their order
    const Clock::time_point now = Clock::now();
    Run* r = find(prefix, e);
    if (r == nullptr) {
      try {
        r = &runs_.emplace_back(Run{prefix, e, now});
      } catch (const std::bad_alloc&) {
        write_line(Run{prefix, e, now}, 0, preface);
        return;
      }
    } else if (now - r->said < repeat_spacing) {
      if (r->unsaid++ == 0) owe();
      return;
    }
    const std::uint64_t more = r->unsaid == 0 ? 0 : r->unsaid + 1;
    r->unsaid = 0;
    r->said = now;
    write_line(*r, more, preface);
  }

 private:
  Run* find(std::string_view prefix, Error e) {
    for (Run& r : runs_)
      if (r.error == e && r.prefix == prefix) return &r;
    return nullptr;
  }

  // A run holds failures unsaid: the thread is told (started the first time).
  void owe() {
    if (!started_) {
      try {
        started_ = static_cast<bool>(base::spawn_detached([this] { serve(); }));
      } catch (const std::bad_alloc&) {
      }
      // Without it, the count waits for the run's next failure.
      if (!started_) return;
    }
    owed_.notify_one();
  }

  // On its own thread: says each run's unsaid failures once their line is due.
  void serve() {
    std::unique_lock guard(lock_);
    for (;;) {
      std::optional<Clock::time_point> due;
      for (const Run& r : runs_)
        if (r.unsaid != 0 && (!due || r.said + repeat_spacing < *due)) due = r.said + repeat_spacing;
      if (!due) {
        owed_.wait(guard);
        continue;
      }
      if (owed_.wait_until(guard, *due) == std::cv_status::no_timeout) continue;
      const Clock::time_point now = Clock::now();
      for (Run& r : runs_) {
        if (r.unsaid == 0 || now - r.said < repeat_spacing) continue;
        write_line(r, r.unsaid, {});
        r.unsaid = 0;
        r.said = now;
      }
    }
  }

  std::mutex lock_;  // guards everything below
  std::condition_variable owed_;
  std::deque<Run> runs_;  // few: one per prefix and error that ever failed
  bool started_ = false;
};

// Never destroyed: its thread lives for the process. None when there was no memory for it.
Runs* runs() noexcept {
  static Runs* r = []() noexcept -> Runs* {
    try {
      return new Runs();
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
  }();
  return r;
}

}  // namespace

void repeated_failure(std::string_view prefix, Error e, std::string_view preface) noexcept {
  if (Runs* r = runs()) {
    r->failed(prefix, e, preface);
  } else {
    write_line(Run{prefix, e, Clock::now()}, 0, preface);
  }
}

}  // namespace zimbrel::log
