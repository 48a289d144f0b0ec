#pragma once
// UTF-8 well-formedness, decoding and encoding: one codec for the JSON tokenizer, the
// struct-literal document, the writers, the PTSL transport and the simulated desktop; and the
// escaped form in which the log shows text from outside the program. Header
// only, with no other dependency, so the transport library can include it alone.
#include <cstddef>
#include <string_view>

namespace zimbrel::utf8 {

// Length of the well-formed UTF-8 sequence starting at text[i] (1 to 4), or 0 when the
// bytes there do not begin one (invalid lead or continuation byte, overlong form, encoded
// surrogate, code point above U+10FFFF, sequence cut short).
inline std::size_t sequence_length(std::string_view text, std::size_t i) noexcept {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data()) + i;
  const std::size_t avail = text.size() - i;
  const unsigned char b0 = p[0];
  if (b0 < 0x80) return 1;
  auto cont = [&](std::size_t k, unsigned char lo = 0x80, unsigned char hi = 0xBF) {
    return k < avail && p[k] >= lo && p[k] <= hi;
  };
  if (b0 >= 0xC2 && b0 <= 0xDF) return cont(1) ? 2 : 0;
  if (b0 == 0xE0) return cont(1, 0xA0) && cont(2) ? 3 : 0;
  if ((b0 >= 0xE1 && b0 <= 0xEC) || b0 == 0xEE || b0 == 0xEF) return cont(1) && cont(2) ? 3 : 0;
  if (b0 == 0xED) return cont(1, 0x80, 0x9F) && cont(2) ? 3 : 0;
  if (b0 == 0xF0) return cont(1, 0x90) && cont(2) && cont(3) ? 4 : 0;
  if (b0 >= 0xF1 && b0 <= 0xF3) return cont(1) && cont(2) && cont(3) ? 4 : 0;
  if (b0 == 0xF4) return cont(1, 0x80, 0x8F) && cont(2) && cont(3) ? 4 : 0;
  return 0;
}

// Decodes the well-formed sequence starting at text[i] into `cp` and returns its length, or
// returns 0 (and leaves `cp`) where `sequence_length` is 0.
inline std::size_t decode(std::string_view text, std::size_t i, char32_t& cp) noexcept {
  const std::size_t n = sequence_length(text, i);
  if (n == 0) return 0;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data()) + i;
  constexpr unsigned char lead_bits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  char32_t v = p[0] & lead_bits[n];
  for (std::size_t k = 1; k < n; ++k) v = (v << 6) | (p[k] & 0x3F);
  cp = v;
  return n;
}

// Appends the encoding of the code point `cp` (at most U+10FFFF, not a surrogate) to `out`, a
// container of char.
template <class Out>
void append(Out& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Appends `text` to `out` (a container of char) as a terminal may show it: a control
// character (U+0000-U+001F, U+007F, U+0080-U+009F) becomes an escape ("\n", "\r", "\t",
// "\x1b", "\u009b") and so does a byte that begins no well-formed sequence ("\xff"); a
// backslash is doubled ("\\"), so that the text's own backslash-x-1-b is told apart from an
// escaped ESC; all else is copied unchanged. Text from outside the program can then neither
// steer the terminal, nor break the line it is shown in, nor pass for an escape.
template <class Out>
void append_escaped(Out& out, std::string_view text) {
  constexpr char hex[] = "0123456789abcdef";
  auto escape = [&](char kind, unsigned value, int digits) {
    out.push_back('\\');
    out.push_back(kind);
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out.push_back(hex[(value >> shift) & 0xF]);
  };
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      if (b == '\n' || b == '\r' || b == '\t' || b == '\\') {
        out.push_back('\\');
        out.push_back(b == '\n' ? 'n' : b == '\r' ? 'r' : b == '\t' ? 't' : '\\');
      } else if (b < 0x20 || b == 0x7F) {
        escape('x', b, 2);
      } else {
        out.push_back(static_cast<char>(b));
      }
      ++i;
      continue;
    }
    char32_t cp = 0;
    const std::size_t n = decode(text, i, cp);
    if (n == 0) {
      escape('x', b, 2);
      ++i;
    } else if (cp <= 0x9F) {
      escape('u', static_cast<unsigned>(cp), 4);
      i += n;
    } else {
      for (std::size_t k = 0; k < n; ++k) out.push_back(text[i + k]);
      i += n;
    }
  }
}

inline bool valid(std::string_view text) noexcept {
  for (std::size_t i = 0; i < text.size();) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    const std::size_t n = sequence_length(text, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

}  // namespace zimbrel::utf8
