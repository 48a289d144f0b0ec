#pragma once
// The JSON writer: the JSON sink of the structural walk (config/walk.hpp), which carries a
// value to it: `walk::write_value(writer, v)`, `walk::write_list(writer, items)`.
//
// Layout: four spaces per level; every member and element on its own line; "name": value;
// "," at the end of a line between entries; a non-empty container closes on its own line;
// "{}" and "[]" when empty; no line break after the document.
// Records write their fields in declaration order, every field, also one that holds its
// default. An absent optional field is left out when leaving it out reads back as absent
// (its default is absent and it is not required); otherwise it is written as null.
// Enumerations as their member's name; texts that are not valid UTF-8 as arrays of bytes.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "base/utf8.hpp"
#include "config/json_text.hpp"
#include "config/walk.hpp"
#include "vocab/hotkeys/describe.hpp"

namespace zimbrel::config::json {

class Writer {
 public:
  // How entries are laid out: as above, or compact (no white space at all, as a request body
  // to the scripting service is written).
  enum class Layout { indented, compact };

  explicit Writer(std::string& out, Layout layout = Layout::indented) : layout_(layout), out_(out) {}

  struct Container {
    char end;          // '}' or ']'
    bool any = false;  // an entry has been written
  };

  // Whether a field appears: an absent optional whose default is absent and which is not
  // required reads back the same when left out.
  template <class F, class V>
  static bool writes(const F& f, const V& v) {
    if constexpr (describe::is_optional<V>::value)
      return v || f.presence == describe::Presence::required || walk::default_of(f).has_value();
    else
      return true;
  }

  Container open_record(std::size_t) { return open('{', '}'); }
  Container open_list(std::size_t) { return open('[', ']'); }

  void key(Container& c, std::string_view name) {
    item(c);
    append_quoted(out_, name);
    out_ += layout_ == Layout::compact ? ":" : ": ";
  }

  void item(Container& c) {
    if (c.any) out_.push_back(',');
    c.any = true;
    newline();
  }

  void close(const Container& c) {
    --level_;
    if (c.any) newline();
    out_.push_back(c.end);
  }

  void write_null() { out_ += "null"; }
  void write_bool(bool v) { out_ += v ? "true" : "false"; }
  void write_float(float v) { append_float(out_, v); }

  template <class I>
  void write_int(I v) {
    fmt::format_to(std::back_inserter(out_), "{}", v);
  }

  template <class E>
  void write_enum(E v) {
    if (auto name = describe::name_of(v))
      append_quoted(out_, *name);
    else
      write_int(static_cast<std::int64_t>(v));
  }

  void write_text(std::string_view s) {
    if (utf8::valid(s)) {
      append_quoted(out_, s);
      return;
    }
    Container bytes = open_list(s.size());
    for (char c : s) {
      item(bytes);
      write_int(static_cast<unsigned char>(c));
    }
    close(bytes);
  }

 private:
  Container open(char begin, char end) {
    out_.push_back(begin);
    ++level_;
    return {end};
  }

  void newline() {
    if (layout_ == Layout::compact) return;
    out_.push_back('\n');
    out_.append(static_cast<std::size_t>(level_) * 4, ' ');
  }

  Layout layout_;
  int level_ = 0;

 protected:
  std::string& out_;
};

}  // namespace zimbrel::config::json
