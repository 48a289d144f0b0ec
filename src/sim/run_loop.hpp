#pragma once
// The machine's main run loop: one queue of tasks run one at a time, in order, on the thread
// that called `run` (the daemon's main thread).
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace zimbrel::sim {

class RunLoop {
 public:
  // The thread that constructs the loop counts as the main thread until `run` says otherwise.
  RunLoop() : main_(std::this_thread::get_id()) {}
  // Runs tasks until `terminate`; tasks queued before `run` run first.
  void run();
  void terminate();
  void post(std::function<void()> task);
  // Queues the tasks in order, with no other task between them.
  void post_all(std::vector<std::function<void()>> tasks);
  bool on_main() const;
  bool running() const;
  // Runs the tasks queued now on the calling thread (tests without a main loop).
  void drain();

 private:
  mutable std::mutex mutex_;  // guards tasks_, stop_, running_, main_
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;
  bool stop_ = false;
  bool running_ = false;
  std::thread::id main_;
};

}  // namespace zimbrel::sim
