#include "runtime.hpp"

#include <grpcpp/alarm.h>
#include <grpcpp/grpcpp.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <stdexcept>

namespace ptsl {

struct Runtime {
  grpc::CompletionQueue queue;
  // The timer that shows whether gRPC's threads run; its address is its event's tag.
  grpc::Alarm probe;
  enum class Probe { unarmed, fired, stalled };
  Probe probe_state = Probe::unarmed;
  std::string stalled;  // what a probe still armed says
};

namespace {
std::once_flag g_once;
Runtime* g_runtime = nullptr;  // ptsl::RT; lives until the process ends, with a probe still armed
std::atomic<bool> g_started{false};
std::atomic<std::int64_t> g_probe_wait_ms{0};  // the lead and the grace unless a test set a wait

bool before(gpr_timespec due) { return gpr_time_cmp(gpr_now(GPR_CLOCK_MONOTONIC), due) < 0; }

double seconds_since(gpr_timespec start) {
  return gpr_timespec_to_micros(gpr_time_sub(gpr_now(GPR_CLOCK_MONOTONIC), start)) / 1e6;
}

std::string stalled_text(std::chrono::milliseconds lead, double waited) {
  char text[200];
  std::snprintf(text, sizeof text,
                "gRPC cannot run its threads in this process (its timer due in %lld ms had not fired after %.1f s); "
                "restart the daemon, with no limit on its threads, to reach Pro Tools",
                static_cast<long long>(lead.count()), waited);
  return text;
}
}  // namespace

Runtime& runtime() {
  std::call_once(g_once, [] {
    // Creating the queue starts gRPC (its worker threads) if nothing in the process did.
    g_runtime = new Runtime();
    g_started.store(true, std::memory_order_release);
  });
  return *g_runtime;
}

grpc::CompletionQueue& completion_queue(Runtime& rt) { return rt.queue; }

bool runtime_started() { return g_started.load(std::memory_order_acquire); }

Waited wait_for(Runtime& rt, void* tag, gpr_timespec deadline) {
  for (;;) {
    void* got = nullptr;
    bool ok = false;
    switch (rt.queue.AsyncNext(&got, &ok, deadline)) {
      case grpc::CompletionQueue::SHUTDOWN: return Waited::shut_down;
      case grpc::CompletionQueue::TIMEOUT: return Waited::timed_out;
      case grpc::CompletionQueue::GOT_EVENT: break;
    }
    if (got == tag) return Waited::done;
    if (got != &rt.probe) throw std::logic_error("an event on the completion queue that nothing waits for");
    // The probe fired after it was given up: gRPC's threads run after all.
    rt.probe_state = Runtime::Probe::fired;
    rt.stalled.clear();
  }
}

void set_probe_wait(std::chrono::milliseconds wait) {
  g_probe_wait_ms.store(std::max<std::int64_t>(wait.count(), 0), std::memory_order_relaxed);
}

std::optional<std::string> grpc_stalled(Runtime& rt) {
  if (rt.probe_state == Runtime::Probe::stalled) {
    (void)wait_for(rt, nullptr, gpr_inf_past(GPR_CLOCK_MONOTONIC));  // only what has come (no event has no tag)
  }
  switch (rt.probe_state) {
    case Runtime::Probe::fired: return std::nullopt;
    case Runtime::Probe::stalled: return rt.stalled;
    case Runtime::Probe::unarmed: break;
  }
  // A timer already due as it is armed runs at once on this thread, which shows nothing of gRPC's:
  // one armed too late to count (this thread was held that long) is armed again further ahead.
  for (auto lead = probe_lead;; lead *= 2) {
    const gpr_timespec start = gpr_now(GPR_CLOCK_MONOTONIC);
    const gpr_timespec due = gpr_time_add(start, gpr_time_from_millis(lead.count(), GPR_TIMESPAN));
    rt.probe.Set(&rt.queue, due, &rt.probe);
    const bool in_time = before(due);
    const std::int64_t wait = g_probe_wait_ms.load(std::memory_order_relaxed);
    const gpr_timespec until = wait > 0 ? gpr_time_add(start, gpr_time_from_millis(wait, GPR_TIMESPAN))
                                        : gpr_time_add(due, gpr_time_from_millis(probe_grace.count(), GPR_TIMESPAN));
    if (wait_for(rt, &rt.probe, until) != Waited::done) {
      rt.probe_state = Runtime::Probe::stalled;
      rt.stalled = stalled_text(lead, seconds_since(start));
      return rt.stalled;
    }
    if (in_time || lead >= probe_grace) break;
  }
  rt.probe_state = Runtime::Probe::fired;
  return std::nullopt;
}

}  // namespace ptsl
