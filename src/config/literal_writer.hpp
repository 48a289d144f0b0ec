#pragma once
// The struct-literal writer ("config.zon"): the struct-literal sink of the structural walk
// (config/walk.hpp), which carries a value to it: `walk::write_list(writer, items)`.
//
// Containers `.{ ... }` are wrapped, one entry per line at four spaces per level, when they
// hold three or more entries; otherwise they stay on one line (`.{}`, `.{.a}`, `.{ .a, .b }`,
// `.{ .x = 1 }`). A record leaves out every field that has a default and holds it; a union is
// `.{ .tag = payload }`, never wrapped; an enumeration member is `.name`; a list is an
// anonymous container; an absent optional that is written is `null`.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <type_traits>

#include <fmt/format.h>

#include "config/literal_text.hpp"
#include "config/walk.hpp"
#include "vocab/hotkeys/describe.hpp"

namespace zimbrel::config::literal_writer {

class Writer {
 public:
  explicit Writer(std::string& out) : out_(out) {}

  struct Container {
    bool named;         // a record or union: entries are `.name = value`
    std::size_t count;  // entries it will hold
    bool wrapped;       // one entry per line
    bool any = false;   // an entry has been written
  };

  // A field with a default that holds it is left out; a required field is always written.
  template <class F, class V>
  static bool writes(const F& f, const V& v) {
    if (f.presence == describe::Presence::required) return true;
    const V& d = walk::default_of(f);
    if constexpr (std::is_same_v<V, float>)  // -0.0 is not the default 0.0
      return std::bit_cast<std::uint32_t>(v) != std::bit_cast<std::uint32_t>(d);
    else
      return !(v == d);
  }

  Container open_record(std::size_t count) { return open(true, count); }
  Container open_list(std::size_t count) { return open(false, count); }

  void key(Container& c, std::string_view name) {
    item(c);
    out_.push_back('.');
    literal_text::append_identifier(out_, name);
    out_ += " = ";
  }

  void item(Container& c) {
    if (c.any) out_.push_back(',');
    if (c.wrapped)
      newline();
    else if (c.named || c.count != 1)
      out_.push_back(' ');
    c.any = true;
  }

  void close(const Container& c) {
    if (c.wrapped) {
      level_ = level_ == 0 ? 0 : static_cast<std::uint8_t>(level_ - 1);
      if (c.any) {
        out_.push_back(',');
        newline();
      }
    } else if (c.any && (c.named || c.count != 1)) {
      out_.push_back(' ');
    }
    out_.push_back('}');
  }

  void write_null() { out_ += "null"; }
  void write_bool(bool v) { out_ += v ? "true" : "false"; }
  void write_float(float v) { literal_text::append_float(out_, v); }
  void write_text(std::string_view s) { literal_text::append_string(out_, s); }

  template <class I>
  void write_int(I v) {
    fmt::format_to(std::back_inserter(out_), "{}", v);
  }

  template <class E>
  void write_enum(E v) {
    if (auto name = describe::name_of(v)) {
      out_.push_back('.');
      literal_text::append_identifier(out_, *name);
    } else {
      fmt::format_to(std::back_inserter(out_), "@enumFromInt({})", static_cast<std::int64_t>(v));
    }
  }

 private:
  Container open(bool named, std::size_t count) {
    Container c{named, count, count > 2};
    if (c.wrapped) level_ = level_ == 255 ? 255 : static_cast<std::uint8_t>(level_ + 1);
    out_ += ".{";
    return c;
  }

  void newline() {
    out_.push_back('\n');
    out_.append(static_cast<std::size_t>(level_) * 4, ' ');
  }

  std::string& out_;
  std::uint8_t level_ = 0;
};

}  // namespace zimbrel::config::literal_writer
