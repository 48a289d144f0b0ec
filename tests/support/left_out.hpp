#pragma once
// Reading a count of the lines a queue left out when standard error did not take them: the
// daemon's log's (base/log_writer.hpp), "warning: <n> lines left out of the log: standard error
// did not take them" ("1 line" for one), with NO_COLOR as the test daemons have it, or the PTSL
// library's, "ptsl: <n> lines left out: standard error did not take them".
//
//   if (auto n = left_out_count(line)) gap += *n;      // one line of standard error
//   const LeftOut all = left_out(err);  all.lines; all.left_out;
//   left_out(err, ptsl_count);                         // the library's counts
#include <cstddef>
#include <cstdio>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

namespace zimbrel::test {

// How a count of lines left out reads: "<begins><n> line(s)<ends>".
struct CountForm {
  std::string_view begins;
  std::string_view ends;
};
// The daemon's log (NO_COLOR).
inline constexpr CountForm log_count{"warning: ", " left out of the log: standard error did not take them"};
// The PTSL transport library's own queue.
inline constexpr CountForm ptsl_count{"ptsl: ", " left out: standard error did not take them"};

// The count that one line of standard error (without its newline) says, when it is such a line.
inline std::optional<std::size_t> left_out_count(std::string_view line, CountForm form = log_count) {
  if (!line.starts_with(form.begins) || !line.ends_with(form.ends)) return std::nullopt;
  const std::string count(line.substr(form.begins.size(), line.size() - form.begins.size() - form.ends.size()));
  std::size_t n = 0;
  char word[16] = {};
  if (std::sscanf(count.c_str(), "%zu %15s", &n, word) != 2 || n == 0) return std::nullopt;
  if (std::string_view(word) != (n == 1 ? "line" : "lines")) return std::nullopt;
  if (count != std::to_string(n) + " " + word) return std::nullopt;
  return n;
}

struct LeftOut {
  std::size_t lines = 0;     // count lines in the text
  std::size_t left_out = 0;  // the lines they count
};

inline LeftOut left_out(const std::string& text, CountForm form = log_count) {
  LeftOut out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) {
    if (auto n = left_out_count(l, form)) {
      ++out.lines;
      out.left_out += *n;
    }
  }
  return out;
}

}  // namespace zimbrel::test
