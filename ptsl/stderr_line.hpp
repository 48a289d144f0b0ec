#pragma once
// The library's own lines on standard error. They wait in a bounded queue of the library's own
// for a thread of its own, started with the library (`start_lines`), which writes them whole: so
// no caller, and no command of the program that loaded the library, waits on standard error, and
// no lock of the library is held while a line is written. Lines past the bound are counted, and
// the count said once there is room: "ptsl: <n> lines left out: standard error did not take them".
// What still waits when the process ends is written as far as standard error takes it then.
#include <chrono>
#include <string_view>

namespace ptsl {

// From now on the library's lines wait in its queue, for its thread, started now. Cheap once done.
void start_lines() noexcept;

// One or more whole lines, queued (written at once before `start_lines`).
void write_stderr_line(std::string_view line) noexcept;
// One line of at most PIPE_BUF bytes that must not wait for the thread (gRPC's error lines: gRPC
// may end the process right after one): written before the call returns by a write that cannot
// wait, wherever standard error takes it at once, so it may pass lines still queued. What does
// not go at once (no such write to be had: on Linux a terminal of another user; or the thread
// writing, or standard error full) is queued, and while the thread runs the caller waits until
// the thread has written it, and the lines queued before it, a second at most.
void write_stderr_line_at_once(std::string_view line) noexcept;
// Writes `prefix`, then `outside` (a reply or a message of the peer) escaped, and a line end.
void write_stderr_line(std::string_view prefix, std::string_view outside);

// Writes what waits and waits for it, no longer than `bound`; whether everything was written.
bool finish_lines(std::chrono::milliseconds bound) noexcept;

// The line of a fault that ends the process, at most 256 bytes, ahead of the lines still queued:
// written to standard error by the caller, not through the queue, by writes that cannot wait,
// waiting for room between them until `until`. Where the caller has no such write
// (base/os/nonblocking_write.hpp: on Linux a terminal of another user, say), it is handed to the
// library's thread instead, through a slot kept for it, and waited for until `until`. Allocates
// nothing: the fault may be the want of memory. Whether all of it was written; with neither such
// a write nor the thread, nothing is.
bool write_fatal_line(std::string_view line, std::chrono::steady_clock::time_point until) noexcept;

}  // namespace ptsl
