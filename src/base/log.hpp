#pragma once
// The log: plain text on standard error, one write(2) per line so lines of different
// threads never interleave. Level lines ("error: ", "warning: ") colour their level word
// only when standard error is a colour terminal, never with NO_COLOR, always with
// CLICOLOR_FORCE (NO_COLOR wins).
#include <fmt/format.h>

#include <string>
#include <string_view>

#include "base/error.hpp"

namespace zimbrel::log {

// Writes the text exactly as given, in one write.
void write(std::string_view text);

template <class... Args>
void print(fmt::format_string<Args...> format, Args&&... args) {
  write(fmt::format(format, std::forward<Args>(args)...));
}

enum class Level { error, warning };

// "error: <text>\n" / "warning: <text>\n", the level word and colon coloured when enabled.
void level(Level lvl, std::string_view text);

// The start-up error line: "error: <Name>\n".
inline void error(Error e) { level(Level::error, error_name(e)); }

// A thread's report of an error returned to it: "<prefix>error.<Name>\n".
void failed(std::string_view prefix, Error e);

// Whether level words are coloured; decided from the environment on first use.
bool colour_enabled();
// Re-reads NO_COLOR, CLICOLOR_FORCE and the terminal state (tests).
void reset_colour();

}  // namespace zimbrel::log
