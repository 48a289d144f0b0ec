#pragma once
// Every thread the daemon starts is detached, with a 16 MiB stack and a 4 KiB guard page.
#include <functional>

#include "base/error.hpp"

namespace zimbrel::base {

inline constexpr std::size_t thread_stack_size = std::size_t{16} << 20;
inline constexpr std::size_t thread_guard_size = 4096;

// Starts `body` on a new detached thread. On failure nothing runs and the error is returned.
Status spawn_detached(std::function<void()> body);

}  // namespace zimbrel::base
