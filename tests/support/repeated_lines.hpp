#pragma once
// Reading what standard error says of a failure that a flood repeats (base/repeated_failure.hpp):
// "<line>" stands for one failure, "<line> (<n> more since the last line)" for n.
//
//   const Told t = told(err, "socket cmd failed: error.TooManyCommands");
//   EXPECT_FALSE(t.malformed);  EXPECT_EQ(t.failures, refused);  EXPECT_TRUE(t.first_plain);
#include <cstddef>
#include <cstdio>
#include <sstream>
#include <string>
#include <string_view>

namespace zimbrel::test {

struct Told {
  std::size_t lines = 0;     // lines that begin with the line's text
  std::size_t failures = 0;  // how many failures they stand for
  bool malformed = false;    // one of them has something else after the text
  bool first_plain = false;  // the first of them is the text alone
};

inline Told told(const std::string& text, std::string_view line) {
  Told out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) {
    if (!l.starts_with(line)) continue;
    const std::string rest = l.substr(line.size());
    std::size_t n = 0;
    char tail[64] = {};
    if (rest.empty()) {
      n = 1;
    } else if (std::sscanf(rest.c_str(), " (%zu more since the last line%63s", &n, tail) != 2 ||
               std::string_view(tail) != ")" || n == 0) {
      out.malformed = true;
    }
    if (out.lines++ == 0) out.first_plain = rest.empty();
    out.failures += n;
  }
  return out;
}

}  // namespace zimbrel::test
