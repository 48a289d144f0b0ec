#pragma once
// Leaf rules of the struct-literal writer: identifiers, strings, floats.
#include <string>
#include <string_view>

namespace zimbrel::config::literal_text {

// True for the notation's reserved words (`fn`, `const`, `error`, ...).
bool is_reserved(std::string_view name) noexcept;

// A field or member name: as it is when it is letters, digits and underscores, does not begin
// with a digit and is not reserved; otherwise @ and the name as a string (`@"0"`).
void append_identifier(std::string& out, std::string_view name);

// The escaped bytes between double quotes: \t \n \r \" \\, other control bytes and 0x7F as
// \xNN; printable ASCII and well-formed UTF-8 as themselves, except U+0085, U+2028, U+2029
// and U+FEFF, whose bytes are written \xNN each; a byte that begins no well-formed sequence
// as \xNN.
void append_string(std::string& out, std::string_view text);

// nan, inf, -inf, -0.0; otherwise the shortest text that reads back as the same 32-bit
// value, without exponent and without a fraction for whole numbers (1.0 is 1).
void append_float(std::string& out, float value);

}  // namespace zimbrel::config::literal_text
