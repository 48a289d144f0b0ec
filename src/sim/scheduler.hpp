#pragma once
// The simulation's timer thread: runs delayed changes of the machine (a popup that opens after
// a delay, a delayed main-queue task being queued) when they fall due on the machine's clock.
// The thread starts with the first change; a machine that never delays anything has none.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

#include "sim/clock.hpp"

namespace zimbrel::sim {

class Scheduler {
 public:
  explicit Scheduler(SimClock& clock);
  ~Scheduler();  // stops the thread, if it started, and waits for it
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  // Runs `change` on the timer thread at time `due` (changes with equal times in order given).
  void at(std::int64_t due, std::function<void()> change);
  // Blocks until every change due at or before `t` has run.
  void catch_up(std::int64_t t);

 private:
  void loop();

  SimClock& clock_;
  std::mutex mutex_;  // guards queue_, running_, stop_, started_, exited_
  std::condition_variable wake_;
  std::condition_variable done_;
  std::multimap<std::int64_t, std::function<void()>> queue_;
  bool running_ = false;
  bool stop_ = false;
  bool started_ = false;
  bool exited_ = true;  // no thread runs (none yet, or it ended)
};

}  // namespace zimbrel::sim
