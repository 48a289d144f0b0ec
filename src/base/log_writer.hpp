#pragma once
// The log's writer: in the daemon, the lines of `log::write` (and of everything built on it) wait
// in a bounded queue, in the order they were written, and a thread of the log's own writes them,
// so that no trigger ever waits on standard error (a pipe that nobody reads, a paused terminal).
// The same thread says the repeated failures' lines (base/repeated_failure.hpp), in every
// process that has them. Short-lived programs that never call `queue_lines` write each line at
// once, in one write, as before.
//
// The thread is started once (base/background_thread.hpp): the daemon starts it before its
// first trigger source, so that it is part of the idle daemon and a thread quota reached later
// leaves it in place. While it cannot be had, whoever adds a line writes what waits as far as
// standard error takes it without waiting (a pipe: as long as it reports room), the rest waits
// for the next line, and every caller tries the start again.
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
