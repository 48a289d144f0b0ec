// Machine: construction, deliveries to the main loop, delayed changes, the MIDI thread and
// the key tap's verdicts.
#include "sim/machine.hpp"

#include <fmt/format.h>

#include "base/thread.hpp"

namespace zimbrel::sim {

// The clock is made before the scheduler that reads it. The catch-up hook passes each catch-up
// time from the clock on to the scheduler.
Machine::Machine(Options options) : options_(options), clock_(std::make_unique<SimClock>(options.virtual_clock)) {
  scheduler_ = std::make_unique<Scheduler>(*clock_);
  clock_->set_catch_up([this](std::int64_t t) { scheduler_->catch_up(t); });
  std::lock_guard lock(mutex);
  system_node = new_node_locked(platform::no_pid, 0, "AXSystemWide").id;
}

// The order matters. The MIDI loop is told to end, then this waits until its thread marks itself
// exited; that is at once when none started, since midi_exited_ starts true. The clock's hook to
// the scheduler is cleared before the scheduler is destroyed.
Machine::~Machine() {
  midi_loop_.terminate();
  {
    std::unique_lock lock(midi_mutex_);
    midi_done_.wait(lock, [this] { return midi_exited_; });
  }
  clock_->set_catch_up(nullptr);
  scheduler_.reset();
}

// Clearing leaves the caller's moved-from vector empty for reuse.
void Machine::deliver(Deliveries&& out) {
  for (auto& task : out) to_main(std::move(task));
  out.clear();
}

void Machine::after(std::int64_t delay_ms, std::function<void()> task) {
  scheduler_->at(clock_->now_ms() + delay_ms, std::move(task));
}

// The lock is held only around `change`, and its deliveries go out after it is let go.
void Machine::change_after(std::int64_t delay_ms, std::function<void(Deliveries&)> change) {
  after(delay_ms, [this, change = std::move(change)] {
    Deliveries later;
    {
      std::lock_guard lock(mutex);
      change(later);
    }
    deliver(std::move(later));
  });
}

// A failed spawn leaves midi_started_ false, so a later call tries again. midi_exited_ stays true,
// so the destructor does not wait for a thread that never ran.
bool Machine::start_midi() {
  std::lock_guard lock(midi_mutex_);
  if (!midi_started_) {
    midi_started_ = base::spawn_detached([this] {
                      midi_loop_.run();
                      std::lock_guard lock(midi_mutex_);
                      midi_exited_ = true;
                      midi_done_.notify_all();
                    }).has_value();
    midi_exited_ = !midi_started_;
  }
  return midi_started_;
}

void Machine::to_midi(Deliveries&& sends) { midi_loop_.post_all(std::move(sends)); }

// Each matching tap overwrites the one before in id order, so the newest matching tap wins. With
// taps 3 and 7 both matching, 7's callback is returned.
platform::TapCallback Machine::tap_callback_locked(platform::EventType type) {
  platform::TapCallback callback;
  for (auto& [id, tap] : taps) {
    if (tap.enabled && tap.in_run_loop && (tap.mask & platform::event_mask(type))) callback = tap.callback;
  }
  return callback;
}

// No machine lock is taken here; record uses the journal's own mutex.
std::string Machine::pass_tap(const platform::TapCallback& callback, bool down, std::uint16_t key_code,
                              std::uint64_t flags) {
  std::string verdict = "untapped";
  if (callback) {
    platform::TapEvent ev{down ? platform::EventType::key_down : platform::EventType::key_up, key_code, flags};
    verdict = callback(ev) == platform::TapVerdict::swallow ? "swallow" : "pass";
  }
  record(fmt::format("tap key.{} code={} flags={:#x} {}", down ? "down" : "up", key_code, flags, verdict));
  return verdict;
}

}  // namespace zimbrel::sim
