#pragma once
// The texts of numbers in the configuration's JSON form: integer text (sign, digits,
// underscores between digits) and floating-point text (decimal, hexadecimal, inf, nan).
#include <cstdint>
#include <string_view>

#include "base/error.hpp"

namespace zimbrel::config {

struct IntegerText {
  bool negative = false;
  std::uint64_t magnitude = 0;
};

// An optional "+" or "-", then decimal digits; an underscore may stand between two digits;
// leading zeros are allowed. InvalidCharacter when the text is not of that form, Overflow
// when the magnitude does not fit 64 bits.
Result<IntegerText> parse_integer_text(std::string_view text);

// An optional sign, then decimal digits with underscores between digits, an optional
// fraction and exponent; or hexadecimal after "0x"; or inf, infinity, nan in any letter
// case. InvalidCharacter when the text is none of these. Values beyond the type's range
// become an infinity of their sign.
Result<double> parse_double_text(std::string_view text);
Result<float> parse_float_text(std::string_view text);

// True when the text is read as a floating-point number before it becomes an integer:
// exactly "-0", or holding ".", "e" or "E".
bool is_float_form(std::string_view text) noexcept;

}  // namespace zimbrel::config
