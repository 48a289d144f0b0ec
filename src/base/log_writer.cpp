#include "base/log_writer.hpp"

#include <fmt/format.h>

#include <iterator>
#include <new>
#include <vector>

#include "base/line_queue.hpp"
#include "base/log_line.hpp"
#include "base/never_destroyed.hpp"
#include "base/repeated_runs.hpp"

namespace zimbrel::log {

namespace {

void left_out_line(std::size_t n, std::string& out) {
  fmt::format_to(std::back_inserter(out), "{}{} line{} left out of the log: standard error did not take them\n",
                 level_prefix(Level::warning), n, n == 1 ? "" : "s");
}

// The log's queue, and the repeated failures whose lines and counts it writes among the rest.
// What the failures keep is touched only under the queue's lock (`add`, and the queue's calls).
class Writer final : private base::LineQueue::Timed {
 public:
  void queue_lines() noexcept { queue_.queue_lines(); }
  void write(std::string_view text) noexcept { queue_.write(text); }
  bool finish(std::chrono::milliseconds bound) noexcept { return queue_.finish(bound); }

  void failed(std::string_view prefix, Error e, bool warning, std::string_view preface) noexcept {
    queue_.add([&](std::string& pending) noexcept {
      const RepeatedRuns::Failed f = runs_.failed(prefix, e, warning, preface, Clock::now(), pending);
      if (f.begun != nullptr) {
        try {
          marks_.push_back({pending.size(), f.begun});
        } catch (const std::bad_alloc&) {
          RepeatedRuns::taken(*f.begun);  // unmarked: the run may begin its next line sooner
        }
      }
      return f.begun != nullptr || f.count_due;
    });
  }

 private:
  using Clock = base::LineQueue::Clock;

  // A line that a repeated failure began, and where it ends in what waits.
  struct Mark {
    std::size_t end;
    RepeatedRuns::Run* run;
  };

  std::optional<Clock::time_point> take_due(Clock::time_point now, bool all, std::string& out) noexcept override {
    return runs_.take_due(now, all, out);
  }
  bool owed() const noexcept override { return runs_.owed(); }
  // A run whose line has been taken out may begin its next one.
  void taken(std::size_t n) noexcept override {
    std::size_t kept = 0;
    for (Mark& m : marks_) {
      if (m.end <= n) {
        RepeatedRuns::taken(*m.run);
      } else {
        marks_[kept++] = {m.end - n, m.run};
      }
    }
    marks_.resize(kept);
  }

  RepeatedRuns runs_;
  std::vector<Mark> marks_;  // the repeated failures' lines in what waits, in order
  base::LineQueue queue_{queue_bytes, left_out_line, this};
};

// Never destroyed: its thread lives for the process, and lines may come while it ends.
Writer& the_writer() noexcept {
  static base::NeverDestroyed<Writer> w;
  return *w;
}

}  // namespace

void queue_lines() noexcept { the_writer().queue_lines(); }

bool finish(std::chrono::milliseconds bound) noexcept { return the_writer().finish(bound); }

namespace writer {

void write(std::string_view text) noexcept { the_writer().write(text); }

void failed(std::string_view prefix, Error e, bool warning, std::string_view preface) noexcept {
  the_writer().failed(prefix, e, warning, preface);
}

}  // namespace writer

}  // namespace zimbrel::log
