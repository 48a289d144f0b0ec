#pragma once
// The library's own lines on standard error: written directly, one write per line, so
// lines of different threads never interleave. A line waits for room as long as standard error
// takes nothing, a non-blocking one too, so it is never written with the session lock held.
#include <string_view>

namespace ptsl {

void write_stderr_line(std::string_view line);
// Writes `prefix`, then `outside` (a reply or a message of the peer) escaped, and a line end.
void write_stderr_line(std::string_view prefix, std::string_view outside);

}  // namespace ptsl
