#pragma once
// A failure line that a flood may repeat thousands of times a second (a command refused past the
// bound on commands running at once, from a trigger that fires without pause): said as
// `log::failed` says it when a run of them begins, then at most once a second, each later line
// with how many came since the line before. What came after the last line is said once a second
// after it, even when no more come, so that no count is lost.
//
// Every line is written by the log's own thread (base/log_writer.hpp), never by the caller, and
// no lock a caller takes is held while it writes: a caller that must never wait (the control
// socket's server thread) goes on however long standard error blocks (a pipe that nobody reads).
// Meanwhile the failures wait as counts, each run holding one count and at most one line with its
// preface whatever the flood, and are said, nothing dropped, once standard error takes lines
// again: the line already begun, then the run's next line with how many came since. The lines
// are never left out of the log's queue, and the counts not yet due are said when the daemon
// ends (`log::finish`).
#include <string_view>

#include "base/error.hpp"

namespace zimbrel::log {

// One failure with `prefix` (a literal: it must live for the process) and `e`. The line is
// "<prefix>error.<Name>" when a run begins, "<prefix>error.<Name> (<n> more since the last line)"
// for the n that came since the line before. A failure that begins a line (the first of a run, or
// one a second or more after the run's last line) has it taken at once, to be written as soon as
// standard error takes it; `preface` (whole lines of their own, copied) is written just before
// that line, with nothing between them, and dropped for a failure that is only counted. Each
// prefix and error is a run of its own. Never throws and never waits on standard error: with no
// memory for the preface, the line goes without it; with no memory to keep a new run, that
// failure goes unsaid; with no thread to be had for the log, the caller writes what standard
// error takes at once and the rest waits for the next line.
void repeated_failure(std::string_view prefix, Error e, std::string_view preface = {}) noexcept;

// The same as a warning: "warning: <prefix>error.<Name>", its level word as `log::level` writes it,
// said a line a second as above. For failures that repeat in episodes, each said when it begins.
void repeated_warning(std::string_view prefix, Error e) noexcept;

}  // namespace zimbrel::log
