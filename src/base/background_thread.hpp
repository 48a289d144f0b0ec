#pragma once
// A thread of the process's own that serves for the rest of its life once it runs (the log's
// writer, the heap trimmer), started as base/thread.hpp starts every thread, and at most once.
//
// A start that fails (no thread to be had under a thread quota, no memory) leaves it unstarted,
// and a later `start` tries again. Starting takes no lock: call it after letting go of any lock
// of your own, so that a slow or failing start holds back no other caller, and the new thread
// may take that lock at once.
#include <atomic>
#include <functional>

#include "base/error.hpp"

namespace zimbrel::base {

class BackgroundThread {
 public:
  // `body` never returns; it runs on the thread once started.
  explicit BackgroundThread(std::function<void()> body) : body_(std::move(body)) {}
  BackgroundThread(const BackgroundThread&) = delete;
  BackgroundThread& operator=(const BackgroundThread&) = delete;

  // Starts the thread unless it runs already. Succeeds when it runs, or is being started by
  // another caller at this moment; fails with the start's error when this call tried and the
  // thread could not be started. Safe from any thread.
  Status start() noexcept;

  // Whether the thread has been started.
  bool running() const noexcept { return state_.load(std::memory_order_acquire) == State::running; }

 private:
  enum class State { idle, starting, running };
  const std::function<void()> body_;
  std::atomic<State> state_{State::idle};
};

}  // namespace zimbrel::base
