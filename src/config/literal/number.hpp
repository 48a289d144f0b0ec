#pragma once
// Number literals of "config.zon": validation of a whole number token, exact integer values,
// floats rounded once to the nearest IEEE 754 binary128 number, and the conversions the typed
// reader makes from those (32-bit float, whole-number test).
#include <cstdint>
#include <string_view>

namespace zimbrel::config::literal {

__extension__ typedef unsigned __int128 uint128;

// An integer's magnitude. `huge` means at least 2^128: out of range of every target.
struct Integer {
  bool negative = false;
  bool huge = false;
  uint128 magnitude = 0;
};

// A binary128 value: zero, infinite, or significand * 2^exponent with an odd significand
// below 2^113.
struct Quad {
  enum class Class : std::uint8_t { zero, finite, infinite };
  Class cls = Class::zero;
  bool negative = false;
  uint128 significand = 0;
  std::int32_t exponent = 0;
};

// What a number token holds. A token never carries a sign; the parser applies it.
struct Number {
  bool is_float = false;
  Integer integer;  // when !is_float
  Quad real;        // when is_float
};

// Validates `token` as one number literal (base prefixes, digit separators, periods and
// exponents) and computes its value. False when the token is not a number literal.
bool scan_number(std::string_view token, Number& out);

// Rounds to the nearest single-precision value (ties to even); beyond the range it becomes an
// infinity of its sign.
float to_float(const Quad& q);
float to_float(const Integer& i);

// The value as an integer when it is a whole number (negative zero is zero). False for a
// fractional value or an infinity.
bool whole(const Quad& q, Integer& out);

}  // namespace zimbrel::config::literal
