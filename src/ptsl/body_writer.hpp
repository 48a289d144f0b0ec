#pragma once
// The request body writer: the scripting service's sink of the structural walk
// (config/walk.hpp), beside the JSON and struct-literal writers.
//
// One minified JSON object: no white space at all; a record's fields in declaration order;
// an absent optional field left out (no key, no null), every other field written; value-set
// members as their full names ("ETool_Selector"); integers in decimal; strings with the
// quotation mark, the backslash and the control bytes below 0x20 escaped and every other
// byte, UTF-8 or not, unchanged.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <new>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "base/error.hpp"
#include "config/json_text.hpp"
#include "config/walk.hpp"
#include "vocab/hotkeys/describe.hpp"

namespace zimbrel::ptsl {

class BodyWriter {
 public:
  explicit BodyWriter(std::string& out) : out_(out) {}

  struct Container {
    char end;          // '}' or ']'
    bool any = false;  // an entry has been written
  };

  template <class F, class V>
  static bool writes(const F&, const V& v) {
    if constexpr (describe::is_optional<V>::value)
      return v.has_value();
    else
      return true;
  }

  Container open_record(std::size_t) { return open('{', '}'); }
  Container open_list(std::size_t) { return open('[', ']'); }
  void key(Container& c, std::string_view name) {
    item(c);
    config::json::append_quoted(out_, name);
    out_.push_back(':');
  }
  void item(Container& c) {
    if (c.any) out_.push_back(',');
    c.any = true;
  }
  void close(const Container& c) { out_.push_back(c.end); }

  void write_null() { out_ += "null"; }
  void write_bool(bool v) { out_ += v ? "true" : "false"; }
  template <class I>
  void write_int(I v) {
    fmt::format_to(std::back_inserter(out_), "{}", v);
  }
  template <class E>
  void write_enum(E v) {
    if (auto name = describe::name_of(v))
      config::json::append_quoted(out_, *name);
    else
      write_int(static_cast<std::int64_t>(v));
  }
  void write_text(std::string_view s) { config::json::append_quoted(out_, s); }

 private:
  Container open(char begin, char end) {
    out_.push_back(begin);
    return {end};
  }

  std::string& out_;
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
