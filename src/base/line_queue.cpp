#include "base/line_queue.hpp"

#include <limits.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

#include "base/os/nonblocking_write.hpp"

namespace zimbrel::base {

namespace {

// The thread's buffer is kept between batches up to this size, and given back past it.
constexpr std::size_t kept_capacity = std::size_t{64} << 10;

// How much of `text` goes to standard error in one write: whole lines, at most PIPE_BUF bytes,
// which a pipe never splits nor lets another writer's bytes into, and which a non-blocking write
// puts in whole or not at all. A line longer than that goes in pieces of PIPE_BUF.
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

// Whether standard error reports room now (or an error, which a write would say at once). No
// promise of room to the next write: only a look, for how long to go on waiting.
bool room() noexcept {
  pollfd err{STDERR_FILENO, POLLOUT, 0};
  int ready = 0;
  while ((ready = ::poll(&err, 1, 0)) < 0 && errno == EINTR) {
  }
  return ready != 0;
}

// The lines of `text`, a last one without its newline counted too.
std::size_t lines_in(std::string_view text) {
  return std::size_t(std::count(text.begin(), text.end(), '\n')) + (text.empty() || text.back() == '\n' ? 0 : 1);
}

}  // namespace

void LineQueue::queue_lines() noexcept {
  queueing_.store(true, std::memory_order_release);
  hand_over(false);
}

void LineQueue::write(std::string_view text) noexcept {
  if (!queueing_.load(std::memory_order_acquire)) return write_all(text);
  (void)queue_text(text);
}

// `text` added to what waits, or counted past the bound, and handed over; the number of the
// thread's batch that takes it, if it was added.
std::optional<std::uint64_t> LineQueue::queue_text(std::string_view text) noexcept {
  bool wake = false;
  std::optional<std::uint64_t> batch;
  {
    std::lock_guard guard(lock_);
    // Bounded by what waits, not by the text: one larger than the bound (a dump of a large
    // accessibility tree) is taken whole while standard error keeps up.
    if (pending_.size() + in_flight_ >= bound_) {
      left_out_ += lines_in(text);
    } else {
      say_left_out();
      try {
        pending_.append(text);
        wake = waiting_;
        batch = batches_taken_ + 1;
      } catch (const std::bad_alloc&) {
        left_out_ += lines_in(text);
      }
    }
  }
  hand_over(wake);
  return batch;
}

void LineQueue::write_at_once(std::string_view text, std::chrono::milliseconds wait) noexcept {
  if (!queueing_.load(std::memory_order_acquire)) return write_all(text);
  const Clock::time_point until = Clock::now() + wait;
  std::optional<std::uint64_t> batch;
  bool queue = true;
  {
    // Held, no write of the queue is under way, and none starts before the rest of a line cut
    // short is put ahead of what waits.
    std::unique_lock writing(writing_, std::try_to_lock);
    if (writing) {
      const os::NonblockingWriter err = os::nonblocking_writer(STDERR_FILENO);
      ssize_t wrote = 0;
      while ((wrote = err.write(text.data(), text.size())) < 0 && errno == EINTR) {
      }
      if (wrote < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return;  // closed: dropped, as a write drops it
      if (wrote > 0) {
        queue = false;
        bool wake = false;
        {
          std::lock_guard guard(lock_);
          mid_line_ = text[std::size_t(wrote) - 1] != '\n';
          if (std::size_t(wrote) == text.size()) return;
          const std::string_view rest = text.substr(std::size_t(wrote));
          try {
            pending_.insert(0, rest);
            wake = waiting_;
            batch = batches_taken_ + 1;
          } catch (const std::bad_alloc&) {
            left_out_ += lines_in(rest);
            mid_line_ = false;  // the rest is lost: the next line begins where this one broke off
          }
        }
        writing.unlock();
        hand_over(wake);
      }
    }
  }
  if (queue) batch = queue_text(text);
  if (batch) wait_written(*batch, until);
}

// After `write_at_once` queued its text in the thread's batch `batch`: waits until the thread has
// written that batch, no longer than `until`. A wait that ran out is not begun again until the
// batch it ran out on is written: a standard error that took nothing in that time holds one
// caller, not each. With no thread, at once: the caller wrote what standard error took.
void LineQueue::wait_written(std::uint64_t batch, Clock::time_point until) noexcept {
  if (!thread_.running()) return;
  std::unique_lock guard(lock_);
  if (batches_done_ < given_up_) return;
  if (!drained_.wait_until(guard, until, [&] { return batches_done_ >= batch; })) given_up_ = batch;
}

bool LineQueue::write_last(std::string_view line, Clock::time_point until) noexcept {
  if (!thread_.running()) return false;
  std::unique_lock guard(lock_);
  if (last_size_ == 0) {  // a second fault at the same time waits for the first one's line
    last_size_ = std::max<std::size_t>(std::min(line.size(), sizeof last_), 1);
    std::memcpy(last_, line.data(), std::min(line.size(), sizeof last_));
    last_[last_size_ - 1] = '\n';
    if (waiting_) changed_.notify_one();
  }
  return drained_.wait_until(guard, until, [&] { return last_written_; });
}

bool LineQueue::finish(std::chrono::milliseconds bound, bool while_room) noexcept {
  const Clock::time_point until = Clock::now() + bound;
  bool wake = false;
  {
    std::lock_guard guard(lock_);
    finishing_ = true;
    wake = waiting_;
  }
  if (!thread_.running()) return write_here(while_room ? std::nullopt : std::optional(until));
  if (wake) changed_.notify_one();
  std::unique_lock guard(lock_);
  if (!while_room) return drained_.wait_until(guard, until, [&] { return written(); });
  // Looked at again every few milliseconds, for as long as standard error has room.
  for (;;) {
    const Clock::time_point next = std::min(until, Clock::now() + std::chrono::milliseconds(10));
    if (drained_.wait_until(guard, next, [&] { return written(); })) return true;
    if (Clock::now() >= until) return false;
    guard.unlock();
    const bool more = room();
    guard.lock();
    if (!more) return written();
  }
}

// After a line was added: the thread is woken for it when `wake` (it waits, so it runs, even
// while another caller is still starting it), started when it does not run yet, and when it
// cannot be, the caller writes in its place.
void LineQueue::hand_over(bool wake) noexcept {
  if (wake) changed_.notify_one();
  if (thread_.running() || thread_.start()) return;  // it looks at what waits as soon as it runs
  write_here(std::nullopt);
}

// The count of the lines left out, before anything is added after them. Under the lock.
void LineQueue::say_left_out() noexcept {
  if (left_out_ == 0) return;
  const std::size_t was = pending_.size();
  try {
    left_out_line_(left_out_, pending_);
    left_out_ = 0;
  } catch (const std::bad_alloc&) {
    pending_.resize(was);
  }
}

// Adds what is due to what waits: the count of lines left out, and the timed texts due now
// (every one, at the end). Under the lock; returns when the next is due.
std::optional<LineQueue::Clock::time_point> LineQueue::gather() noexcept {
  say_left_out();
  if (timed_ == nullptr) return std::nullopt;
  return timed_->take_due(Clock::now(), finishing_, pending_);
}

// Whether everything has been written. Under the lock.
bool LineQueue::written() const noexcept {
  return pending_.empty() && in_flight_ == 0 && left_out_ == 0 && (timed_ == nullptr || !timed_->owed());
}

// The first `n` bytes of what waits have been written or taken out to be. Under the lock.
void LineQueue::drop_written(std::size_t n) noexcept {
  pending_.erase(0, n);
  if (timed_ != nullptr) timed_->taken(n);
}

// Whether the last line waits for the thread, and may go now: standard error is at the start of a
// line. Under the lock.
bool LineQueue::last_waits() const noexcept { return last_size_ != 0 && !last_written_ && !mid_line_; }

// On the queue's thread, under `writing_`: the last line, if it waits.
void LineQueue::write_last_here() noexcept {
  {
    std::lock_guard guard(lock_);
    if (!last_waits()) return;
  }
  write_all(std::string_view(last_, last_size_));  // set once and never changed: read without the lock
  {
    std::lock_guard guard(lock_);
    last_written_ = true;
  }
  drained_.notify_all();
}

// On the queue's thread: waits for lines, takes all that wait and writes them without the lock,
// so that a write that blocks holds back no caller. The last line goes before anything else.
void LineQueue::serve() noexcept {
  std::string batch;
  std::unique_lock guard(lock_);
  for (;;) {
    const std::optional<Clock::time_point> next = gather();
    if (pending_.empty() && !last_waits()) {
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
    write_last_here();
    guard.lock();
    if (pending_.empty()) continue;
    batch.swap(pending_);
    ++batches_taken_;
    if (timed_ != nullptr) timed_->taken(batch.size());
    in_flight_ = batch.size();
    guard.unlock();
    for (std::size_t at = 0; at < batch.size();) {
      const std::size_t n = piece_of(std::string_view(batch).substr(at));
      write_all(std::string_view(batch).substr(at, n));
      at += n;
      {
        std::lock_guard told(lock_);
        in_flight_ -= n;
        mid_line_ = batch[at - 1] != '\n';
      }
      write_last_here();
    }
    writing.unlock();
    batch.clear();
    if (batch.capacity() > kept_capacity) std::string().swap(batch);
    guard.lock();
    ++batches_done_;
    drained_.notify_all();
  }
}

// With no thread to write: the caller writes what waits, piece by piece, by writes that cannot
// wait (base/os/nonblocking_write.hpp), as far as standard error takes them at once, or with
// `until`, waiting for room until then. Whether everything was written.
bool LineQueue::write_here(std::optional<Clock::time_point> until) noexcept {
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

// Under `writing_`: the pieces of what waits, while standard error takes them. A poll's room is
// no promise (another writer of the same pipe may take it first, a terminal reports room while
// less than a piece fits), so no write here is one that could wait: what does not go at once
// stays where it is, for the next try or the thread.
bool LineQueue::write_pieces(std::optional<Clock::time_point> until) noexcept {
  char piece[PIPE_BUF];
  // Found on the first piece of each try, not kept: standard error may be another by the next.
  std::optional<os::NonblockingWriter> err;
  bool room_reported = false;
  for (;;) {
    std::size_t n = 0;
    {
      std::lock_guard guard(lock_);
      (void)gather();
      if (pending_.empty()) return true;
      n = piece_of(pending_);
      std::memcpy(piece, pending_.data(), n);
    }
    if (!err) err.emplace(os::nonblocking_writer(STDERR_FILENO));
    ssize_t wrote = err->write(piece, n);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote == 0 || (wrote < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))) {
      if (!until || !*err) return false;
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(*until - Clock::now()).count();
      if (left <= 0) return false;
      // Room reported and taken again before the write: a moment before the next look.
      if (room_reported) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      room_reported = err->wait_for_room(int(std::min<long long>(left, 60'000)));
      continue;
    }
    if (wrote < 0) wrote = ssize_t(n);  // standard error is closed: what waits is dropped, as a write drops it
    std::lock_guard guard(lock_);
    mid_line_ = piece[wrote - 1] != '\n';
    drop_written(std::size_t(wrote));
  }
}

}  // namespace zimbrel::base
