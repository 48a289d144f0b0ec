#include "base/log_writer.hpp"

#include <fmt/format.h>
#include <limits.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <iterator>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/background_thread.hpp"
#include "base/log_line.hpp"
#include "base/never_destroyed.hpp"
#include "base/repeated_runs.hpp"

namespace zimbrel::log {

namespace {

using Clock = std::chrono::steady_clock;

// The thread's buffer is kept between batches up to this size, and given back past it.
constexpr std::size_t kept_capacity = std::size_t{64} << 10;

// How much of `text` goes to standard error in one write: whole lines, at most PIPE_BUF bytes,
// which a pipe never splits nor lets another writer's bytes into, and takes without waiting
// when it reports room. A line longer than that goes in pieces of PIPE_BUF.
std::size_t piece_of(std::string_view text) noexcept {
  if (text.size() <= PIPE_BUF) return text.size();
  const std::size_t end = text.substr(0, PIPE_BUF).rfind('\n');
  return end == std::string_view::npos ? PIPE_BUF : end + 1;
}

// Writes all of `text` to standard error, however long that waits, a non-blocking one included;
// a failed write (standard error closed) drops the rest.
void write_all(std::string_view text) noexcept {
  while (!text.empty()) {
    const ssize_t n = ::write(STDERR_FILENO, text.data(), text.size());
    if (n < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        pollfd err{STDERR_FILENO, POLLOUT, 0};
        (void)::poll(&err, 1, -1);
      } else if (errno != EINTR) {
        return;
      }
      continue;
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

// The lines of `text`, a last one without its newline counted too.
std::size_t lines_in(std::string_view text) {
  return std::size_t(std::count(text.begin(), text.end(), '\n')) + (text.empty() || text.back() == '\n' ? 0 : 1);
}

// What waits, the thread that writes it and the repeated failures, under one lock.
class Writer {
 public:
  Writer() : thread_([this] { serve(); }) {}

  void queue_lines() noexcept {
    queueing_.store(true, std::memory_order_release);
    hand_over(false);
  }

  void write(std::string_view text) noexcept {
    if (!queueing_.load(std::memory_order_acquire)) return write_all(text);
    bool wake = false;
    {
      std::lock_guard guard(lock_);
      // Bounded by what waits, not by the text: one larger than the bound (a dump of a large
      // accessibility tree) is taken whole while standard error keeps up.
      if (pending_.size() + in_flight_ >= queue_bytes) {
        left_out_ += lines_in(text);
      } else {
        say_left_out();
        try {
          pending_.append(text);
          wake = waiting_;
        } catch (const std::bad_alloc&) {
          left_out_ += lines_in(text);
        }
      }
    }
    hand_over(wake);
  }

  void failed(std::string_view prefix, Error e, bool warning, std::string_view preface) noexcept {
    bool wake = false;
    {
      std::lock_guard guard(lock_);
      say_left_out();
      const RepeatedRuns::Failed f = runs_.failed(prefix, e, warning, preface, Clock::now(), pending_);
      if (f.begun != nullptr) {
        try {
          marks_.push_back({pending_.size(), f.begun});
        } catch (const std::bad_alloc&) {
          RepeatedRuns::taken(*f.begun);  // unmarked: the run may begin its next line sooner
        }
      }
      wake = waiting_ && (f.begun != nullptr || f.count_due);
    }
    hand_over(wake);
  }

  bool finish(std::chrono::milliseconds bound) noexcept {
    const Clock::time_point until = Clock::now() + bound;
    bool wake = false;
    {
      std::lock_guard guard(lock_);
      finishing_ = true;
      wake = waiting_;
    }
    if (!thread_.running()) return write_here(until);
    if (wake) changed_.notify_one();
    std::unique_lock guard(lock_);
    return drained_.wait_until(guard, until, [&] { return written(); });
  }

 private:
  // A line that a repeated failure began, and where it ends in `pending_`.
  struct Mark {
    std::size_t end;
    RepeatedRuns::Run* run;
  };

  // After a line was added: the thread is woken for it when `wake` (it waits, so it runs, even
  // while another caller is still starting it), started when it does not run yet, and when it
  // cannot be, the caller writes in its place.
  void hand_over(bool wake) noexcept {
    if (wake) changed_.notify_one();
    if (thread_.running() || thread_.start()) return;  // it looks at what waits as soon as it runs
    write_here(std::nullopt);
  }

  // The count of the lines left out, before anything is added after them. Under the lock.
  void say_left_out() noexcept {
    if (left_out_ == 0) return;
    const std::size_t was = pending_.size();
    try {
      fmt::format_to(std::back_inserter(pending_),
                     "{}{} line{} left out of the log: standard error did not take them\n",
                     level_prefix(Level::warning), left_out_, left_out_ == 1 ? "" : "s");
      left_out_ = 0;
    } catch (const std::bad_alloc&) {
      pending_.resize(was);
    }
  }

  // Adds what is due to what waits: the count of lines left out, and the repeated failures'
  // counts due now (every one, at the end). Under the lock; returns when the next count is due.
  std::optional<Clock::time_point> gather() noexcept {
    say_left_out();
    return runs_.take_due(Clock::now(), finishing_, pending_);
  }

  // Whether everything has been written. Under the lock.
  bool written() const noexcept { return pending_.empty() && in_flight_ == 0 && left_out_ == 0 && !runs_.owed(); }

  // The first `n` bytes of what waits have been written. Under the lock.
  void drop_written(std::size_t n) noexcept {
    pending_.erase(0, n);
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

  // On the log's thread: waits for lines, takes all that wait and writes them without the lock,
  // so that a write that blocks holds back no caller.
  void serve() noexcept {
    std::string batch;
    std::unique_lock guard(lock_);
    for (;;) {
      const std::optional<Clock::time_point> next = gather();
      if (pending_.empty()) {
        drained_.notify_all();
        waiting_ = true;
        if (next) {
          changed_.wait_until(guard, *next);
        } else {
          changed_.wait(guard);
        }
        waiting_ = false;
        continue;
      }
      // A caller that wrote in this thread's place before it ran may still be at it.
      guard.unlock();
      std::unique_lock writing(writing_);
      guard.lock();
      if (pending_.empty()) continue;
      batch.swap(pending_);
      for (const Mark& m : marks_) RepeatedRuns::taken(*m.run);
      marks_.clear();
      in_flight_ = batch.size();
      guard.unlock();
      for (std::size_t at = 0; at < batch.size();) {
        const std::size_t n = piece_of(std::string_view(batch).substr(at));
        write_all(std::string_view(batch).substr(at, n));
        at += n;
        std::lock_guard told(lock_);
        in_flight_ -= n;
      }
      writing.unlock();
      batch.clear();
      if (batch.capacity() > kept_capacity) std::string().swap(batch);
      guard.lock();
    }
  }

  // With no thread to write: the caller writes what waits, piece by piece, as long as standard
  // error reports room at once (or, with `until`, until then). Whether everything was written.
  bool write_here(std::optional<Clock::time_point> until) noexcept {
    for (;;) {
      bool done = true;
      {
        std::unique_lock writing(writing_, std::try_to_lock);
        if (!writing && until) {
          while (!writing && Clock::now() < *until) writing.try_lock_for(std::chrono::milliseconds(10));
        }
        if (!writing) return false;  // another writes: what waits is its to write
        done = write_pieces(until);
      }
      // A caller that found this one writing left its line to it.
      std::lock_guard guard(lock_);
      if (!done || pending_.empty()) return done;
    }
  }

  // Under `writing_`: the pieces of what waits, while standard error takes them.
  bool write_pieces(std::optional<Clock::time_point> until) noexcept {
    char piece[PIPE_BUF];
    for (;;) {
      std::size_t n = 0;
      {
        std::lock_guard guard(lock_);
        (void)gather();
        if (pending_.empty()) return true;
        n = piece_of(pending_);
        std::memcpy(piece, pending_.data(), n);
      }
      pollfd err{STDERR_FILENO, POLLOUT, 0};
      const auto left = until ? std::chrono::ceil<std::chrono::milliseconds>(*until - Clock::now()).count() : 0;
      const int ready = ::poll(&err, 1, int(std::clamp<long long>(left, 0, 60'000)));
      if (ready == 0 || (ready < 0 && errno != EINTR)) return false;
      if (ready < 0) continue;
      ssize_t wrote = ::write(STDERR_FILENO, piece, n);
      if (wrote < 0) {
        if (errno == EINTR) continue;
        if (errno == EAGAIN) return false;
        wrote = ssize_t(n);  // standard error is closed: what waits is dropped, as a write drops it
      }
      std::lock_guard guard(lock_);
      drop_written(std::size_t(wrote));
    }
  }

  base::BackgroundThread thread_;
  std::atomic<bool> queueing_{false};
  // Held by whoever writes what it took out of `pending_`: the thread, or a caller in its place.
  // Taken before `lock_`.
  std::timed_mutex writing_;
  std::mutex lock_;                  // guards everything below; never held while writing
  std::condition_variable changed_;  // a line was added, or a count became due, or the end came
  std::condition_variable drained_;  // the thread found nothing left to write
  std::string pending_;              // the lines waiting, in order
  std::vector<Mark> marks_;          // the repeated failures' lines in `pending_`, in order
  std::size_t in_flight_ = 0;        // bytes the thread took out of `pending_` and has not written yet
  std::size_t left_out_ = 0;         // lines left out since the last count
  bool waiting_ = false;             // the thread waits for `changed_`
  bool finishing_ = false;           // the process is ending: every count is said at once
  RepeatedRuns runs_;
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
