#pragma once
// The fewest decimal digits that round-trip to the same value, written out in full
// (no exponent): 1 for 1.0, 0.5, 0.0000001, 340282350000000000000000000000000000000.
// Finite values only; a negative zero is "-0".
#include <charconv>
#include <string>
#include <type_traits>

namespace zimbrel::config {

template <class F>
  requires std::is_floating_point_v<F>
void append_shortest_positional(std::string& out, F value) {
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  if (ec != std::errc{}) return;
  // "-d.ddde+XX": the significant digits and the power of ten of the first one.
  const char* p = buf;
  if (*p == '-') {
    out.push_back('-');
    ++p;
  }
  std::string digits;
  for (; p < end && *p != 'e'; ++p)
    if (*p != '.') digits.push_back(*p);
  int exponent = 0;
  std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), end, exponent);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  if (digits == "0") {
    out.push_back('0');
    return;
  }
  const long point = static_cast<long>(exponent) + 1;  // digits before the decimal point
  const long n = static_cast<long>(digits.size());
  if (point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += digits;
  } else if (point >= n) {
    out += digits;
    out.append(static_cast<std::size_t>(point - n), '0');
  } else {
    out.append(digits, 0, static_cast<std::size_t>(point));
    out.push_back('.');
    out.append(digits, static_cast<std::size_t>(point));
  }
}

}  // namespace zimbrel::config
