/*
 * Decides once whether level words get colour, caches that in an atomic, and picks the matching
 * plain or escape-coded prefix.
 */
#include "base/log_line.hpp"

#include <unistd.h>

#include <atomic>
#include <cstdlib>

namespace zimbrel::log {

namespace {

// 0 = not decided yet, 1 = plain, 2 = coloured
std::atomic<int> colour_state{0};

bool set_nonempty(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr && v[0] != '\0';
}

}  // namespace

bool colour_enabled() {
  int s = colour_state.load(std::memory_order_relaxed);
  // Zero means undecided; concurrent first callers may each decide and store the same value.
  if (s == 0) {
    bool on;
    // NO_COLOR is checked first so it wins over CLICOLOR_FORCE; an empty value counts as unset.
    if (set_nonempty("NO_COLOR")) {
      on = false;
    } else if (set_nonempty("CLICOLOR_FORCE")) {
      on = true;
    } else {
      on = ::isatty(STDERR_FILENO) == 1;
    }
    s = on ? 2 : 1;
    colour_state.store(s, std::memory_order_relaxed);
  }
  return s == 2;
}

void reset_colour() { colour_state.store(0, std::memory_order_relaxed); }

std::string_view level_prefix(Level lvl) {
  if (!colour_enabled()) return lvl == Level::error ? "error: " : "warning: ";
  return lvl == Level::error ? "\x1b[1;31merror:\x1b[0m " : "\x1b[1;33mwarning:\x1b[0m ";
}

}  // namespace zimbrel::log
