#include "base/repeated_failure.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <iterator>
#include <list>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <utility>

#include "base/log.hpp"
#include "base/thread.hpp"

namespace zimbrel::log {

namespace {

using Clock = std::chrono::steady_clock;

// The failures of one prefix, error and level.
struct Run {
  Run(std::string_view p, Error e, bool w) : prefix(p), error(e), warning(w) {}
  const std::string_view prefix;
  const Error error;
  const bool warning;
  Clock::time_point said{};  // when its last line was taken to be written
  bool begun = false;        // whether a line has been taken yet
  std::uint64_t unsaid = 0;  // failures since then that no line counts yet
  // A line taken at once and not written yet: how many failures it stands for when it also
  // counts those the last line left unsaid (0: its own alone, a plain line), and the preface
  // written before it.
  bool taken = false;
  std::uint64_t taken_more = 0;
  std::string preface;
};

// One line to write, taken out of its run.
struct Line {
  const Run* run = nullptr;
  std::uint64_t more = 0;  // 0: plain
  std::string preface;
};

// Writes the line in one write: its preface, then "[warning: ]<prefix>error.<Name>[ (<n> more
// since the last line)]".
void write_line(const Line& l) {
  char own[256];
  const auto end = fmt::format_to_n(std::begin(own), sizeof own - 1, "{}{}error.{}",
                                    l.run->warning ? level_prefix(Level::warning) : std::string_view(), l.run->prefix,
                                    error_name(l.run->error));
  std::size_t n = std::min(end.size, sizeof own - 1);
  if (l.more != 0)
    n += std::min(fmt::format_to_n(own + n, sizeof own - 1 - n, " ({} more since the last line)", l.more).size,
                  sizeof own - 1 - n);
  own[n++] = '\n';
  const std::string_view text(own, n);
  if (l.preface.empty()) {
    write(text);
    return;
  }
  try {
    std::string whole;
    whole.reserve(l.preface.size() + text.size());
    write(whole.append(l.preface).append(text));
  } catch (const std::bad_alloc&) {
    write(l.preface);
    write(text);
  }
}

// Every run, and the thread that writes their lines.
class Runs {
 public:
  void failed(std::string_view prefix, Error e, bool warning, std::string_view preface) noexcept {
    bool wake = false;
    {
      std::lock_guard guard(lock_);
      const Clock::time_point now = Clock::now();
      Run* r = find(prefix, e, warning);
      if (r == nullptr) {
        try {
          r = &runs_.emplace_back(prefix, e, warning);
        } catch (const std::bad_alloc&) {
          return;
        }
      }
      if (!r->taken && (!r->begun || now - r->said >= repeat_spacing)) {
        // This failure begins a line, which counts those the last line left unsaid.
        r->taken = true;
        r->taken_more = r->unsaid == 0 ? 0 : r->unsaid + 1;
        r->unsaid = 0;
        r->begun = true;
        r->said = now;
        try {
          r->preface.assign(preface);
        } catch (const std::bad_alloc&) {
          r->preface.clear();
        }
        wake = true;
      } else {
        wake = r->unsaid++ == 0;  // a line is now due a second after the last
      }
      if (!started_) {
        try {
          started_ = static_cast<bool>(base::spawn_detached([this] { serve(); }));
        } catch (const std::bad_alloc&) {
        }
      }
    }
    if (wake) owed_.notify_one();
  }

 private:
  Run* find(std::string_view prefix, Error e, bool warning) {
    for (Run& r : runs_)
      if (r.error == e && r.warning == warning && r.prefix == prefix) return &r;
    return nullptr;
  }

  // The next line due at `now`, taken out of its run; else when the next one is due, if any.
  std::optional<Line> take(Clock::time_point now, std::optional<Clock::time_point>& due) {
    for (Run& r : runs_) {
      if (r.taken) {
        r.taken = false;
        return Line{&r, r.taken_more, std::move(r.preface)};
      }
      if (r.unsaid == 0) continue;
      const Clock::time_point next = r.said + repeat_spacing;
      if (next <= now) {
        Line l{&r, r.unsaid, {}};
        r.unsaid = 0;
        r.said = now;
        return l;
      }
      if (!due || next < *due) due = next;
    }
    return std::nullopt;
  }

  // On its own thread: writes each line once it is due, without the lock, so that a write that
  // blocks holds back no caller; what they count meanwhile waits in the runs.
  void serve() {
    std::unique_lock guard(lock_);
    for (;;) {
      std::optional<Clock::time_point> due;
      std::optional<Line> line = take(Clock::now(), due);
      if (!line) {
        if (due) {
          owed_.wait_until(guard, *due);
        } else {
          owed_.wait(guard);
        }
        continue;
      }
      guard.unlock();
      write_line(*line);
      line.reset();  // its preface freed outside the lock
      guard.lock();
    }
  }

  std::mutex lock_;  // guards everything below; never held while writing
  std::condition_variable owed_;
  std::list<Run> runs_;  // few: one per prefix, error and level that ever failed
  bool started_ = false;
};

// Never destroyed: its thread lives for the process. Made without allocating.
Runs& runs() noexcept {
  alignas(Runs) static unsigned char storage[sizeof(Runs)];
  static Runs* const r = new (storage) Runs();
  return *r;
}

}  // namespace

void repeated_failure(std::string_view prefix, Error e, std::string_view preface) noexcept {
  runs().failed(prefix, e, false, preface);
}

void repeated_warning(std::string_view prefix, Error e) noexcept { runs().failed(prefix, e, true, {}); }

}  // namespace zimbrel::log
