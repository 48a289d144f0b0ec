#pragma once
// What every tool does with its arguments: `--help` (or `-h`) prints the usage on standard
// output with status 0; a bad argument prints what is wrong and the usage on standard error
// with status 2.
#include <charconv>
#include <cstdio>
#include <optional>
#include <string_view>

namespace zimbrel::tools {

inline bool is_help(std::string_view arg) { return arg == "--help" || arg == "-h"; }

// The usage on standard output; status 0.
inline int help(std::string_view usage) {
  std::fwrite(usage.data(), 1, usage.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}

// "<program>: <why>" and the usage on standard error; status 2.
inline int bad_usage(std::string_view program, std::string_view why, std::string_view usage) {
  std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(program.size()), program.data(), static_cast<int>(why.size()),
               why.data());
  std::fwrite(usage.data(), 1, usage.size(), stderr);
  return 2;
}

// The whole text as a decimal integer within [min, max]; nothing otherwise.
inline std::optional<long long> integer_in(std::string_view text, long long min, long long max) {
  long long value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < min || value > max)
    return std::nullopt;
  return value;
}

}  // namespace zimbrel::tools
