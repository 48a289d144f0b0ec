#pragma once
// How a line of the log begins and how often one repeats: what the log, its writer and the
// repeated failures all write by, below the three of them.
#include <chrono>
#include <string_view>

namespace zimbrel::log {

enum class Level { error, warning };

// How a level line begins: "error: " / "warning: ", the level word and colon coloured when
// enabled.
std::string_view level_prefix(Level lvl);

// Whether level words are coloured: when standard error is a colour terminal, never with
// NO_COLOR, always with CLICOLOR_FORCE (NO_COLOR wins); decided from the environment on first use.
bool colour_enabled();
// Re-reads NO_COLOR, CLICOLOR_FORCE and the terminal state (tests).
void reset_colour();

// The least time between two lines of one repeated failure's run (base/repeated_failure.hpp).
inline constexpr std::chrono::seconds repeat_spacing{1};

}  // namespace zimbrel::log
