/*
 * Turns names, texts and floats into the struct-literal notation's leaf forms, appending to a
 * caller's string. append_identifier writes a name bare only when is_plain_identifier accepts it,
 * which also checks the reserved table; otherwise it writes an @ and falls back on append_string.
 * append_string walks the text byte by byte, escaping ASCII controls and quotes and checking each
 * non-ASCII lead through UTF-8 sequence lengths. append_float writes the special values itself and
 * hands every other value to append_shortest_positional.
 */
#include "config/literal_text.hpp"

#include <array>
#include <cmath>

#include "config/float_text.hpp"

#include "base/utf8.hpp"

namespace zimbrel::config::literal_text {

namespace {

// is_reserved checks this table by linear scan; a name found here is never written bare, so `fn`
// becomes `@"fn"`.
constexpr std::array<std::string_view, 46> reserved = {
    "fn",        "or",        "if",        "var",         "try",         "and",         "pub",      "asm",
    "for",       "test",      "else",      "enum",        "const",       "break",       "catch",    "while",
    "align",     "defer",     "union",     "error",       "orelse",      "extern",      "inline",   "return",
    "opaque",    "packed",    "resume",    "export",      "struct",      "switch",      "noalias",  "anytype",
    "suspend",   "volatile",  "comptime",  "noinline",    "callconv",    "anyframe",    "errdefer", "continue",
    "nosuspend", "allowzero", "addrspace", "linksection", "unreachable", "threadlocal",
};

constexpr char hex[] = "0123456789abcdef";

// Writes two lowercase hex digits, high nibble first: byte 0xA9 gives \xa9.
void append_hex_byte(std::string& out, unsigned char b) {
  out += "\\x";
  out.push_back(hex[b >> 4]);
  out.push_back(hex[b & 0xF]);
}

bool is_plain_identifier(std::string_view name) noexcept {
  // Empty and digit-leading names fail before the character scan, so "" gives `@""` and "9a" gives
  // `@"9a"`.
  if (name.empty() || (name[0] >= '0' && name[0] <= '9')) return false;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) return false;
  }
  return !is_reserved(name);
}

}  // namespace

bool is_reserved(std::string_view name) noexcept {
  for (auto word : reserved)
    if (word == name) return true;
  return false;
}

void append_identifier(std::string& out, std::string_view name) {
  if (is_plain_identifier(name)) {
    out += name;
    return;
  }
  out.push_back('@');
  append_string(out, name);
}

void append_string(std::string& out, std::string_view text) {
  out.push_back('"');
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      switch (b) {
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        default:
          if (b < 0x20 || b == 0x7F)
            append_hex_byte(out, b);
          else
            out.push_back(static_cast<char>(b));
      }
      ++i;
      continue;
    }
    // Zero means no well-formed sequence starts at i. Only that one byte is escaped and the scan
    // resumes at the next byte, so one bad byte does not swallow the valid text after it.
    const std::size_t n = utf8::sequence_length(text, i);
    if (n == 0) {
      append_hex_byte(out, b);
      ++i;
      continue;
    }
    const std::string_view seq = text.substr(i, n);
    if (seq == "\xC2\x85" || seq == "\xE2\x80\xA8" || seq == "\xE2\x80\xA9" || seq == "\xEF\xBB\xBF") {
      for (char c : seq) append_hex_byte(out, static_cast<unsigned char>(c));
    } else {
      out += seq;
    }
    i += n;
  }
  out.push_back('"');
}

void append_float(std::string& out, float value) {
  if (std::isnan(value)) {
    out += "nan";
    return;
  }
  if (std::isinf(value)) {
    out += value < 0 ? "-inf" : "inf";
    return;
  }
  // Needed because -0.0 == 0 is true; only signbit tells the two zeros apart.
  if (value == 0 && std::signbit(value)) {
    out += "-0.0";
    return;
  }
  append_shortest_positional(out, value);
}

}  // namespace zimbrel::config::literal_text
