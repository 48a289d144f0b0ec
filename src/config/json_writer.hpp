#pragma once
// The JSON writer: one walker over the vocabulary's description.
//
// Layout: four spaces per level; every member and element on its own line; "name": value;
// "," at the end of a line between entries; a non-empty container closes on its own line;
// "{}" and "[]" when empty; no line break after the document.
// Records write their fields in declaration order, every field, also one that holds its
// default. An absent optional field is left out when leaving it out reads back as absent
// (its default is absent and it is not required); otherwise it is written as null.
// Enumerations as their member's name; texts that are not valid UTF-8 as arrays of bytes.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include <fmt/format.h>

#include "config/json_text.hpp"
#include "base/utf8.hpp"
#include "vocab/hotkeys/describe.hpp"

namespace zimbrel::config::json {

class Writer {
 public:
  explicit Writer(std::string& out) : out_(out) {}

  template <class T>
  void value(const T& v) {
    if constexpr (describe::is_optional<T>::value) {
      if (v)
        value(*v);
      else
        out_ += "null";
    } else if constexpr (describe::is_vector<T>::value) {
      list(std::span<const typename T::value_type>(v));
    } else if constexpr (std::is_same_v<T, std::string>) {
      text(v);
    } else if constexpr (std::is_same_v<T, bool>) {
      out_ += v ? "true" : "false";
    } else if constexpr (describe::enumeration<T>) {
      if (auto name = describe::name_of(v))
        append_quoted(out_, *name);
      else
        fmt::format_to(std::back_inserter(out_), "{}", static_cast<std::int64_t>(v));
    } else if constexpr (std::is_integral_v<T>) {
      fmt::format_to(std::back_inserter(out_), "{}", v);
    } else if constexpr (std::is_same_v<T, float>) {
      append_float(out_, v);
    } else if constexpr (describe::union_type<T>) {
      open('{');
      entry();
      std::visit(
          [&](const auto& payload) {
            member(describe::tag_name(v));
            value(payload);
          },
          v.value);
      close('}');
    } else if constexpr (describe::record<T>) {
      open('{');
      describe::for_each_field<T>([&](const auto& f) {
        const auto& field_value = v.*(f.member);
        if (!written(f, field_value)) return;
        entry();
        member(f.name);
        value(field_value);
      });
      close('}');
    } else {
      static_assert(sizeof(T) == 0, "no JSON writing rule for this type");
    }
  }

  template <class E>
  void list(std::span<const E> items) {
    open('[');
    for (const auto& e : items) {
      entry();
      value(e);
    }
    close(']');
  }

  void text(std::string_view s) {
    if (utf8::valid(s)) {
      append_quoted(out_, s);
      return;
    }
    open('[');
    for (char c : s) {
      entry();
      fmt::format_to(std::back_inserter(out_), "{}", static_cast<unsigned char>(c));
    }
    close(']');
  }

 private:
  // Whether a field appears: an absent optional whose default is absent and which is not
  // required reads back the same when left out.
  template <class F, class V>
  static bool written(const F& f, const V& v) {
    if constexpr (describe::is_optional<V>::value) {
      if (v || f.presence == describe::Presence::required) return true;
      using R = typename F::record_type;
      static const R defaults{};
      return (defaults.*(f.member)).has_value();
    } else {
      return true;
    }
  }

  void open(char c) {
    out_.push_back(c);
    ++level_;
    first_ = true;
  }
  void close(char c) {
    --level_;
    if (!first_) newline();
    out_.push_back(c);
    first_ = false;
  }
  void entry() {
    if (!first_) out_.push_back(',');
    first_ = false;
    newline();
  }
  void member(std::string_view name) {
    append_quoted(out_, name);
    out_ += ": ";
  }
  void newline() {
    out_.push_back('\n');
    out_.append(static_cast<std::size_t>(level_) * 4, ' ');
  }

  std::string& out_;
  int level_ = 0;
  // True right after a container opened and before its first entry.
  bool first_ = true;
};

}  // namespace zimbrel::config::json
