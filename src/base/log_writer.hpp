#pragma once
// The log's writer: the lines of `log::write` (once `queue_lines` has been called; before, each is
// written at once) and those of the repeated failures wait in a bounded queue (base/line_queue),
// in order, for a thread of the log's own that writes them whole, so that no caller waits on
// standard error.
#include <chrono>
#include <cstddef>
#include <string_view>

#include "base/error.hpp"

namespace zimbrel::log {

// The bound on the bytes of lines that wait, those being written among them. A text written
// while this much or more waits is left out whole and its lines counted; the next line added
// after the gap, or the end of what waits, is preceded by one line with the count: "warning:
// <n> lines left out of the log: standard error did not take them". A text written while less
// waits is taken whole, whatever its size, so at most the bound plus the last text taken wait.
// The repeated failures' lines are counts already and are never left out.
inline constexpr std::size_t queue_bytes = std::size_t{256} << 10;

// How long the daemon's end waits for the lines still waiting.
inline constexpr std::chrono::seconds finish_bound{2};

// From now on, the lines of this process wait in the queue for the log's thread, which is
// started now (start-up, before any thread that logs).
void queue_lines() noexcept;

// Writes what waits, the repeated failures' counts not due yet among them, and waits until it is
// written, no longer than `bound`; whether everything was. For the end of the process.
bool finish(std::chrono::milliseconds bound = finish_bound) noexcept;

// The log's own entries (base/log.cpp, base/repeated_failure.cpp).
namespace writer {

// `text`, queued or (before `queue_lines`) written at once.
void write(std::string_view text) noexcept;
// One repeated failure (base/repeated_failure.hpp).
void failed(std::string_view prefix, Error e, bool warning, std::string_view preface) noexcept;

}  // namespace writer

}  // namespace zimbrel::log
