#pragma once
// Lines for standard error that wait in a bounded queue, in order, for a thread of the queue's own
// that writes them whole, so that no caller waits on standard error. The daemon's log has one
// (base/log_writer.hpp); the PTSL transport library, which shares nothing with the daemon but its
// two C functions, builds this file in and keeps one of its own.
//
// Each write holds whole lines, at most PIPE_BUF bytes, which a pipe never splits nor lets another
// writer's bytes into; a line longer than that goes in pieces of PIPE_BUF. A non-blocking standard
// error is waited on for room, not taken as closed. With no thread to be had (a thread quota), a
// caller writes what waits in the thread's place, but only by writes that cannot wait
// (base/os/nonblocking_write.hpp): as far as standard error takes them at once. What is left, and
// all of it where no such write is to be had (a blocking pipe on macOS, a terminal of another
// user), waits for the next line, which tries the thread again, or is counted past the bound.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "base/background_thread.hpp"

namespace zimbrel::base {

class LineQueue {
 public:
  using Clock = std::chrono::steady_clock;

  // What an owner writes besides lines: texts due at times of their own (the log's repeated
  // failures). Called only under the queue's lock, so what it keeps needs no lock of its own.
  class Timed {
   public:
    // Appends to `out` what is due at `now` (everything not said yet, with `all`); returns when
    // the next is due, if one waits.
    virtual std::optional<Clock::time_point> take_due(Clock::time_point now, bool all, std::string& out) noexcept = 0;
    // Whether anything is still to be said.
    virtual bool owed() const noexcept = 0;
    // The first `n` bytes of what waits have been taken out to be written.
    virtual void taken(std::size_t n) noexcept = 0;

   protected:
    ~Timed() = default;
  };

  // Appends the line that says `n` lines were left out.
  using LeftOut = void (*)(std::size_t n, std::string& out);

  // `bound`: the bytes of lines that may wait, those being written among them. A text written
  // while this much or more waits is left out whole and its lines counted; the next text added
  // after the gap, or the end of what waits, is preceded by the line `left_out` makes with the
  // count. A text written while less waits is taken whole, whatever its size.
  LineQueue(std::size_t bound, LeftOut left_out, Timed* timed = nullptr)
      : bound_(bound), left_out_line_(left_out), timed_(timed), thread_([this] { serve(); }) {}
  LineQueue(const LineQueue&) = delete;
  LineQueue& operator=(const LineQueue&) = delete;

  // From now on lines wait in the queue (before, each is written at once), and its thread is
  // started now, or by the next line when it cannot be.
  void queue_lines() noexcept;

  // `text`, one or more whole lines: queued, or written at once before `queue_lines`.
  void write(std::string_view text) noexcept;

  // `text`, whole lines of at most PIPE_BUF bytes in all, for a line that must not wait for the
  // thread (one that comes just before the process may end): written before the call returns,
  // by a write that cannot wait, wherever standard error takes it at once and no write of the
  // queue is under way, so it may pass lines still waiting. What does not go at once is queued as
  // `write` queues it, the rest of a line cut short (a terminal's partial write) ahead of all; then,
  // while the thread runs, the caller waits until the thread has written it, and so every line
  // queued before it, no longer than `wait`. A wait that runs out holds no later caller until
  // the thread has written that text. For an owner without a `Timed` only: the rest put ahead of
  // what waits is not told to one, whose count of what waits ahead of its texts it would break
  // (no owner has both).
  void write_at_once(std::string_view text, std::chrono::milliseconds wait) noexcept;

  // The last line of a process that ends on a fault, for a caller that has no write that cannot
  // wait: handed to the thread through a slot kept for it, so nothing is allocated (the fault may
  // be the want of memory), and written by the thread before anything else that waits, once the
  // piece it may be writing is done and standard error is at the start of a line (a line longer
  // than PIPE_BUF, or one a terminal took part of, is finished first). Waits until it is written,
  // no longer than `until`; whether it was. With no thread, false at once. A line longer than the
  // slot is cut to it.
  static constexpr std::size_t last_line_bytes = 256;
  bool write_last(std::string_view line, Clock::time_point until) noexcept;

  // Runs `append(what_waits)` under the queue's lock, after the count of lines left out, for a
  // text that is never left out (the owner keeps it bounded itself); `append` returns whether
  // the thread must look at what waits now.
  template <class Append>
  void add(Append&& append) noexcept {
    bool wake = false;
    {
      std::lock_guard guard(lock_);
      say_left_out();
      wake = append(pending_) && waiting_;
    }
    hand_over(wake);
  }

  // Writes what waits, every timed text among it, and waits until it is written, no longer than
  // `bound` (with `while_room`, only as long as standard error has room, so a standard error that
  // takes nothing ends it at once); whether everything was written. With no thread, the caller
  // writes in its place by writes that cannot wait, waiting for room between them up to `bound`
  // (with `while_room`, not at all).
  bool finish(std::chrono::milliseconds bound, bool while_room = false) noexcept;

 private:
  std::optional<std::uint64_t> queue_text(std::string_view text) noexcept;
  void wait_written(std::uint64_t batch, Clock::time_point until) noexcept;
  void hand_over(bool wake) noexcept;
  void say_left_out() noexcept;
  std::optional<Clock::time_point> gather() noexcept;
  bool written() const noexcept;
  void drop_written(std::size_t n) noexcept;
  void serve() noexcept;
  bool write_here(std::optional<Clock::time_point> until) noexcept;
  bool write_pieces(std::optional<Clock::time_point> until) noexcept;
  bool last_waits() const noexcept;
  void write_last_here() noexcept;

  const std::size_t bound_;
  const LeftOut left_out_line_;
  Timed* const timed_;
  std::atomic<bool> queueing_{false};
  // Held by whoever writes what it took out of `pending_`: the thread, or a caller in its place.
  // Taken before `lock_`.
  std::timed_mutex writing_;
  std::mutex lock_;                  // guards everything below; never held while writing
  std::condition_variable changed_;  // a line was added, or a timed text became due, or the end came
  std::condition_variable drained_;  // the thread wrote a batch, found nothing left to write, or wrote the last line
  std::string pending_;              // the lines waiting, in order
  std::size_t in_flight_ = 0;        // bytes the thread took out of `pending_` and has not written yet
  std::size_t left_out_ = 0;         // lines left out since the last count
  bool waiting_ = false;             // the thread waits for `changed_`
  bool mid_line_ = false;            // the last write to standard error ended inside a line
  std::uint64_t batches_taken_ = 0;  // the batches the thread has taken out of `pending_`
  std::uint64_t batches_done_ = 0;   // those it has written
  std::uint64_t given_up_ = 0;       // the batch a wait of `write_at_once` ran out on
  bool finishing_ = false;           // the process is ending: every timed text is said at once
  char last_[last_line_bytes];       // the last line; set once, never changed after
  std::size_t last_size_ = 0;        // its size, once it is set
  bool last_written_ = false;        // the thread has written it
  BackgroundThread thread_;          // last: it may run as soon as it is started
};

}  // namespace zimbrel::base
