/*
 * Real time counts milliseconds since construction on the steady clock; virtual time is an atomic
 * counter moved only by sleeps and advance_to.
 */
#include "sim/clock.hpp"

#include <chrono>
#include <thread>

namespace zimbrel::sim {

namespace {
std::int64_t steady_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
}  // namespace

SimClock::SimClock(bool virtual_time) : virtual_(virtual_time), origin_ns_(steady_ns()) {}

std::int64_t SimClock::now_ms() {
  if (virtual_) return virtual_now_.load(std::memory_order_acquire);
  return (steady_ns() - origin_ns_) / 1'000'000;
}

void SimClock::sleep_ms(std::int64_t ms) {
  if (ms <= 0) return;
  if (!virtual_) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return;
  }
  // Settle runs before time moves and catch-up after, so queued work runs at the old time and
  // changes due by the new one have run before the sleep returns.
  settle_();
  std::int64_t now = virtual_now_.fetch_add(ms, std::memory_order_acq_rel) + ms;
  catch_up_(now);
  std::this_thread::yield();
}

void SimClock::advance_to(std::int64_t t) {
  std::int64_t cur = virtual_now_.load(std::memory_order_acquire);
  // compare_exchange_weak reloads cur on failure, so the loop stops once time is already at or
  // past t.
  while (cur < t && !virtual_now_.compare_exchange_weak(cur, t, std::memory_order_acq_rel)) {
  }
}

}  // namespace zimbrel::sim
