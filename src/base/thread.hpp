#pragma once
// How the daemon starts its threads: always detached, always with the stack and guard sizes
// below, whatever the system's defaults are, and each with an alternate signal stack of its own
// (base/signal_stack.hpp) for as long as it runs. A thread whose alternate stack cannot be
// mapped starts without one: its work runs all the same, and only the crash report of a stack
// overflow on it is lost.
#include <functional>

#include "base/error.hpp"

namespace zimbrel::base {

inline constexpr std::size_t thread_stack_size = std::size_t{16} << 20;
inline constexpr std::size_t thread_guard_size = 4096;

// Starts `body` on a new detached thread. On failure (no memory for its start, or no thread to
// be had) nothing runs and the error is returned.
Status spawn_detached(std::function<void()> body);

}  // namespace zimbrel::base
