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

// `text` escaped for a double-quoted string. \t \n \r \" \\ get their short escapes; as \xNN
// go the rest of the control bytes, 0x7F, any byte outside a well-formed UTF-8 sequence and
// each byte of U+0085, U+2028, U+2029 and U+FEFF. Everything else is copied as it stands.
void append_string(std::string& out, std::string_view text);

// nan, inf, -inf, -0.0; otherwise the shortest text that reads back as the same 32-bit
// value, without exponent and without a fraction for whole numbers (1.0 is 1).
void append_float(std::string& out, float value);

}  // namespace zimbrel::config::literal_text
