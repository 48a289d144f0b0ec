/*
 * Builds whole log lines and passes each to the writer in one call: `level` escapes its text after
 * the level prefix, while `failed` appends the error name unescaped.
 */
#include "base/log.hpp"

#include "base/log_writer.hpp"
#include "base/utf8.hpp"

namespace zimbrel::log {

std::string escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  utf8::append_escaped(out, text);
  return out;
}

void write(std::string_view text) { writer::write(text); }

void level(Level lvl, std::string_view text) {
  const std::string_view begins = level_prefix(lvl);
  std::string line;
  // Escaping can lengthen the text, so this reserve may still grow.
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
