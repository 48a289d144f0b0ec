#pragma once
// The log: plain text on standard error, each line whole, so that lines of different threads
// never interleave: in the daemon they wait in the log's queue and its own thread writes them
// (base/log_writer.hpp); elsewhere each is written at once in one write(2). Level lines
// ("error: ", "warning: ") begin as base/log_line.hpp says.
//
// Names, titles, identifiers, paths and replies come from users and other programs. The log
// shows every such text escaped (utf8::append_escaped): `print` and `format` escape each text
// argument, `level` its whole text; the format strings and `write` are the program's own.
#include <fmt/format.h>

#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "base/error.hpp"
#include "base/log_line.hpp"

namespace zimbrel::log {

// A text from outside the program, shown escaped when formatted.
struct Outside {
  std::string_view text;
};

// `text` escaped for the log.
std::string escaped(std::string_view text);

// A formatting argument as the log shows it: any text becomes `Outside`, the rest is left.
template <class T>
decltype(auto) shown(T&& arg) {
  if constexpr (std::is_convertible_v<T, std::string_view>) {
    return Outside{std::string_view(arg)};
  } else {
    return std::forward<T>(arg);
  }
}
template <class T>
using shown_t = decltype(shown(std::declval<T>()));

// fmt::format with every text argument escaped: for lines built up before they are written.
template <class... Args>
std::string format(fmt::format_string<shown_t<Args>...> format, Args&&... args) {
  return fmt::vformat(fmt::string_view(format), fmt::make_format_args(shown(std::forward<Args>(args))...));
}

// Writes the text exactly as given: queued in the daemon, else at once in one write.
void write(std::string_view text);

// Formats and writes one line, every text argument escaped.
template <class... Args>
void print(fmt::format_string<shown_t<Args>...> line, Args&&... args) {
  write(log::format<Args...>(line, std::forward<Args>(args)...));
}

// "error: <text>\n" / "warning: <text>\n", the level word and colon coloured when enabled and
// the text escaped.
void level(Level lvl, std::string_view text);

// The start-up error line: "error: <Name>\n".
inline void error(Error e) { level(Level::error, error_name(e)); }

// A thread's report of an error returned to it: "<prefix>error.<Name>\n".
void failed(std::string_view prefix, Error e);

}  // namespace zimbrel::log

template <>
struct fmt::formatter<zimbrel::log::Outside> : fmt::formatter<std::string_view> {
  template <class FormatContext>
  auto format(const zimbrel::log::Outside& outside, FormatContext& ctx) const {
    return fmt::formatter<std::string_view>::format(zimbrel::log::escaped(outside.text), ctx);
  }
};
