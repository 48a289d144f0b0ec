#pragma once
// A failure line that a flood may repeat thousands of times a second (a command refused past the
// bound on commands running at once, from a trigger that fires without pause): said as
// `log::failed` says it when a run of them begins, then at most once a second, each later line
// with how many came since the line before. What came after the last line is said once a second
// after it, even when no more come, so that no count is lost.
#include <chrono>
#include <string_view>

#include "base/error.hpp"

namespace zimbrel::log {

// The least time between two lines of one prefix and error.
inline constexpr std::chrono::seconds repeat_spacing{1};

// One failure with `prefix` (a literal: it must live for the process) and `e`. The line is
// "<prefix>error.<Name>" when a run begins, "<prefix>error.<Name> (<n> more since the last line)"
// for the n that came since the line before; `preface` (whole lines of their own) is written
// just before the line when this failure is said at once, and dropped otherwise. Each prefix and
// error is a run of its own. Never throws: with no memory to keep the run, the line is said.
void repeated_failure(std::string_view prefix, Error e, std::string_view preface = {}) noexcept;

}  // namespace zimbrel::log
