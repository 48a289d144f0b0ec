/*
 * Parses the number texts of the configuration's JSON form. parse_integer_text scans sign, digits
 * and underscores in one pass, building a 64-bit magnitude. parse_real serves both the double and
 * the float entry points. It takes off the sign, matches the inf and nan names, drops a 0x prefix
 * and removes underscores through strip_underscores. It then converts with std::from_chars and
 * re-reads out-of-range results with strtof or strtod.
 */
#include "config/number_text.hpp"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace zimbrel::config {

namespace {

bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }
bool is_hex_digit(char c) noexcept { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// `lower` must already be lowercase; only ASCII A to Z in `text` are folded.
bool equals_folded(std::string_view text, std::string_view lower) noexcept {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower[i]) return false;
  }
  return true;
}

// The number text without its sign and with the underscores between digits removed, or
// nothing when an underscore stands anywhere else.
bool strip_underscores(std::string_view text, bool hex, std::string& out) {
  out.clear();
  auto digit = [&](char c) { return hex ? is_hex_digit(c) : is_digit(c); };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '_') {
      // Each underscore needs a digit on both sides: "1_000" gives "1000", while "_1", "1_",
      // "1__0" and "1._5" fail.
      if (i == 0 || i + 1 >= text.size() || !digit(text[i - 1]) || !digit(text[i + 1])) return false;
      continue;
    }
    out.push_back(c);
  }
  return true;
}

template <class F>
Result<F> parse_real(std::string_view text) {
  bool negative = false;
  std::string_view rest = text;
  if (!rest.empty() && (rest[0] == '+' || rest[0] == '-')) {
    negative = rest[0] == '-';
    rest.remove_prefix(1);
  }
  const F sign = negative ? F(-1) : F(1);
  if (equals_folded(rest, "inf") || equals_folded(rest, "infinity")) return sign * std::numeric_limits<F>::infinity();
  if (equals_folded(rest, "nan")) return std::copysign(std::numeric_limits<F>::quiet_NaN(), sign);
  // Needs more than two characters, so "0x" alone stays decimal: only its "0" is parsed, and the
  // ptr != end check fails.
  bool hex = rest.size() > 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X');
  if (hex) rest.remove_prefix(2);
  std::string clean;
  if (rest.empty() || !strip_underscores(rest, hex, clean)) return fail(Error::InvalidCharacter);
  // from_chars takes its own leading minus sign; only one sign may be given.
  const char first = clean[0];
  // Rejects a second sign, as in "+-1", which from_chars would otherwise accept; it also rejects
  // text that starts with e.
  if (!(is_digit(first) || first == '.' || (hex && is_hex_digit(first)))) return fail(Error::InvalidCharacter);
  F value{};
  const char* begin = clean.data();
  const char* end = begin + clean.size();
  auto [ptr, ec] = std::from_chars(begin, end, value, hex ? std::chars_format::hex : std::chars_format::general);
  if (ptr != end || (ec != std::errc{} && ec != std::errc::result_out_of_range)) return fail(Error::InvalidCharacter);
  // from_chars leaves value untouched when out of range, so the C library computes it. As a
  // double, "1e400" becomes infinity, and the sign is applied afterwards.
  if (ec == std::errc::result_out_of_range) {
    // Beyond the range: an infinity or the underflowed value, as the C library rounds it.
    std::string c_text = hex ? "0x" + clean : clean;
    errno = 0;
    if constexpr (std::is_same_v<F, float>)
      value = std::strtof(c_text.c_str(), nullptr);
    else
      value = std::strtod(c_text.c_str(), nullptr);
  }
  return sign * value;
}

}  // namespace

Result<IntegerText> parse_integer_text(std::string_view text) {
  IntegerText out;
  std::size_t i = 0;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    out.negative = text[0] == '-';
    i = 1;
  }
  if (i >= text.size()) return fail(Error::InvalidCharacter);
  bool overflow = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '_') {
      if (i == 0 || i + 1 >= text.size() || !is_digit(text[i - 1]) || !is_digit(text[i + 1]))
        return fail(Error::InvalidCharacter);
      continue;
    }
    if (!is_digit(c)) return fail(Error::InvalidCharacter);
    const auto d = static_cast<std::uint64_t>(c - '0');
    // Tests magnitude * 10 + d > max without overflowing the test itself: 1844674407370955161
    // followed by 6 sets the flag, followed by 5 does not. Scanning goes on, so a bad character
    // later still reports InvalidCharacter.
    if (out.magnitude > (std::numeric_limits<std::uint64_t>::max() - d) / 10) overflow = true;
    out.magnitude = out.magnitude * 10 + d;
  }
  if (overflow) return fail(Error::Overflow);
  return out;
}

Result<double> parse_double_text(std::string_view text) { return parse_real<double>(text); }
Result<float> parse_float_text(std::string_view text) { return parse_real<float>(text); }

bool is_float_form(std::string_view text) noexcept {
  // The match is exact: "-0" counts, while "+0" and "-00" do not.
  return text == "-0" || text.find_first_of(".eE") != std::string_view::npos;
}

}  // namespace zimbrel::config
