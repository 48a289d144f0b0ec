#pragma once
// Reading the daemon's count of the lines its log left out when standard error did not take them
// (base/log_writer.hpp): "warning: <n> lines left out of the log: standard error did not take
// them" ("1 line" for one), with NO_COLOR as the test daemons have it.
//
//   if (auto n = left_out_count(line)) gap += *n;      // one line of standard error
//   const LeftOut all = left_out(err);  all.lines; all.left_out;
#include <cstddef>
#include <cstdio>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

namespace zimbrel::test {

// The count that one line of standard error (without its newline) says, when it is such a line.
inline std::optional<std::size_t> left_out_count(std::string_view line) {
  constexpr std::string_view begins = "warning: ";
  constexpr std::string_view ends = " left out of the log: standard error did not take them";
  if (!line.starts_with(begins) || !line.ends_with(ends)) return std::nullopt;
  const std::string count(line.substr(begins.size(), line.size() - begins.size() - ends.size()));
  std::size_t n = 0;
  char word[16] = {};
  if (std::sscanf(count.c_str(), "%zu %15s", &n, word) != 2 || n == 0) return std::nullopt;
  if (std::string_view(word) != (n == 1 ? "line" : "lines")) return std::nullopt;
  return n;
}

struct LeftOut {
  std::size_t lines = 0;     // count lines in the text
  std::size_t left_out = 0;  // the lines they count
};

inline LeftOut left_out(const std::string& text) {
  LeftOut out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) {
    if (auto n = left_out_count(l)) {
      ++out.lines;
      out.left_out += *n;
    }
  }
  return out;
}

}  // namespace zimbrel::test
