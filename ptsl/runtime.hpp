#pragma once
// The library's asynchronous runtime: gRPC's own worker threads do the connection's background
// work, and the thread holding the session lock drives each connect and each call through the
// runtime's completion queue until it ends.
//
// Created once, on first need (under the session lock, just before the first connect),
// and never shut down.
#include <grpc/support/time.h>

#include <chrono>
#include <optional>
#include <string>

namespace grpc {
class CompletionQueue;
}

namespace ptsl {

struct Runtime;

// The runtime, created on the first call; a failure to create it ends the process.
Runtime& runtime();

// The queue on which the lock holder waits for its connect and its calls.
grpc::CompletionQueue& completion_queue(Runtime& rt);

// Whether the runtime exists yet.
bool runtime_started();

// Whether gRPC's threads run in this process, as its own timers show: nothing when they do, else
// what was seen. Everything gRPC waits for while it connects (each address's connect deadline, the
// resolver's time-out, the backoff) ends on one of its timers, so with them running gRPC ends every
// connect itself, and without them no connect ever ends (as when a thread quota kept its threads
// from starting). The first call arms a timer of gRPC's `probe_lead` ahead and waits for it up to
// `probe_grace` past that; a timer that has not fired by then is kept armed, and each later call
// takes in its event without waiting: once it has fired, gRPC runs after all. Under the session lock.
std::optional<std::string> grpc_stalled(Runtime& rt);
inline constexpr std::chrono::milliseconds probe_lead{5};
inline constexpr std::chrono::milliseconds probe_grace{5000};

// How long the first call above waits for the timer from the moment it arms it: its lead and the
// grace, unless a test set a wait of its own (shorter than the lead, the timer fires after the
// verdict); zero restores it.
void set_probe_wait(std::chrono::milliseconds wait);

enum class Waited { done, timed_out, shut_down };

// Waits on the runtime's queue for the event of `tag` until `deadline`, taking in the timer's
// event above on the way. Any other event is a fault of this library. Under the session lock.
Waited wait_for(Runtime& rt, void* tag, gpr_timespec deadline);

}  // namespace ptsl
