#include "base/log.hpp"

#include <unistd.h>

#include <atomic>
#include <cstdlib>

#include "base/log_writer.hpp"
#include "base/utf8.hpp"

namespace zimbrel::log {

namespace {

// 0 = not decided yet, 1 = plain, 2 = coloured
std::atomic<int> colour_state{0};

bool set_nonempty(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr && v[0] != '\0';
}

}  // namespace

std::string escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  utf8::append_escaped(out, text);
  return out;
}

void write(std::string_view text) { writer::write(text); }

bool colour_enabled() {
  int s = colour_state.load(std::memory_order_relaxed);
  if (s == 0) {
    bool on;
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

void level(Level lvl, std::string_view text) {
  const std::string_view begins = level_prefix(lvl);
  std::string line;
  line.reserve(begins.size() + text.size() + 2);
  line.append(begins);
  utf8::append_escaped(line, text);
  line.append("\n");
  write(line);
}

void failed(std::string_view prefix, Error e) {
  std::string line;
  line.append(prefix).append("error.").append(error_name(e)).append("\n");
  write(line);
}

}  // namespace zimbrel::log
