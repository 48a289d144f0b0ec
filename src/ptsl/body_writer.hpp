#pragma once
// The request body writer: the scripting service's sink of the structural walk
// (config/walk.hpp), beside the JSON and struct-literal writers.
//
// One minified JSON object: no white space at all; a record's fields in declaration order;
// an absent optional field left out (no key, no null), every other field written; value-set
// members as their full names ("ETool_Selector"); integers in decimal; strings with the
// quotation mark, the backslash and the control bytes below 0x20 escaped and every other
// byte, UTF-8 or not, unchanged.
#include <new>
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "config/json_text.hpp"
#include "config/json_writer.hpp"
#include "config/walk.hpp"
#include "vocab/hotkeys/describe.hpp"

namespace zimbrel::ptsl {

// The configuration's JSON writer, compact, with the two rules a request body differs by.
class BodyWriter : public config::json::Writer {
 public:
  explicit BodyWriter(std::string& out) : Writer(out, Layout::compact) {}

  // An absent optional field is left out, whatever its default.
  template <class F, class V>
  static bool writes(const F&, const V& v) {
    if constexpr (describe::is_optional<V>::value)
      return v.has_value();
    else
      return true;
  }
  // Every byte of a text as it is, UTF-8 or not, with only the JSON escapes.
  void write_text(std::string_view s) { config::json::append_quoted(out_, s); }
};

// The body of a request: `value` written whole by the body writer. WriteFailed when the
// text cannot grow.
template <class T>
Result<std::string> write_body(const T& value) {
  try {
    std::string out;
    BodyWriter sink(out);
    config::walk::write_value(sink, value);
    return out;
  } catch (const std::bad_alloc&) {
    return fail(Error::WriteFailed);
  }
}

}  // namespace zimbrel::ptsl
