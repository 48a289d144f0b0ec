#pragma once
// How the daemon starts its threads: always detached, always with the stack and guard sizes
// below, whatever the system's defaults are.
#include <functional>

#include "base/error.hpp"

namespace zimbrel::base {

inline constexpr std::size_t thread_stack_size = std::size_t{16} << 20;
inline constexpr std::size_t thread_guard_size = 4096;

// Starts `body` on a new detached thread. On failure nothing runs and the error is returned.
Status spawn_detached(std::function<void()> body);

}  // namespace zimbrel::base
