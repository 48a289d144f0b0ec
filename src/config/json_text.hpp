#pragma once
// Leaf rules of the JSON writer: strings, floats, byte arrays.
#include <string>
#include <string_view>

namespace zimbrel::config::json {

// The string between double quotes: \" \\ \b \t \n \f \r, other bytes below 0x20 as \u00xx
// (lower-case hexadecimal), every other byte unchanged. The text must be valid UTF-8
// (a text that is not is written as a byte array instead, see `write_text`).
void append_quoted(std::string& out, std::string_view text);

// A 32-bit float widened to 64 bits, in the shortest positional text that reads back to the
// same 64-bit value, never with an exponent: 1 for 1.0, 0.10000000149011612 for 0.1f.
// Not-a-number and the infinities have no JSON number: "nan", "inf", "-inf" as strings.
void append_float(std::string& out, float value);

}  // namespace zimbrel::config::json
