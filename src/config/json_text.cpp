/*
 * Leaf text of the JSON writer: quoted, escaped strings and floats in positional form.
 */
#include "config/json_text.hpp"

#include <cmath>

#include "config/float_text.hpp"

namespace zimbrel::config::json {

void append_quoted(std::string& out, std::string_view text) {
  static constexpr char hex[] = "0123456789abcdef";
  out.push_back('"');
  // Bytes that need no escape are copied in runs. Each escaped byte first flushes the run before
  // it: for "a\nb", "a" is appended, then \n, and the final append copies "b".
  std::size_t run = 0;  // start of the bytes not yet copied
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b >= 0x20 && b != '"' && b != '\\') continue;
    out.append(text.substr(run, i - run));
    run = i + 1;
    switch (b) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        out += "\\u00";
        out.push_back(hex[b >> 4]);
        out.push_back(hex[b & 0xF]);
    }
  }
  out.append(text.substr(run));
  out.push_back('"');
}

void append_float(std::string& out, float value) {
  // NaN is tested first because it compares false with everything, so it would fall through the
  // infinity test's sign check.
  if (std::isnan(value)) {
    out += "\"nan\"";
    return;
  }
  if (std::isinf(value)) {
    out += value < 0 ? "\"-inf\"" : "\"inf\"";
    return;
  }
  // Written out in full, even the largest finite float is only a few dozen characters.
  append_shortest_positional(out, static_cast<double>(value));
}

}  // namespace zimbrel::config::json
