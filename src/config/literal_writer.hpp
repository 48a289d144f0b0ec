#pragma once
// The struct-literal writer ("config.zon"): one walker over the vocabulary's description.
//
// Containers `.{ ... }` are wrapped, one entry per line at four spaces per level, when they
// hold three or more entries; otherwise they stay on one line (`.{}`, `.{.a}`, `.{ .a, .b }`,
// `.{ .x = 1 }`). A record leaves out every field that has a default and holds it; a union is
// `.{ .tag = payload }`, never wrapped; an enumeration member is `.name`; a list is an
// anonymous container; an absent optional that is written is `null`.
#include <bit>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "config/literal_text.hpp"
#include "vocab/hotkeys/describe.hpp"

namespace zimbrel::config::literal_writer {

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
      literal_text::append_string(out_, v);
    } else if constexpr (std::is_same_v<T, bool>) {
      out_ += v ? "true" : "false";
    } else if constexpr (describe::enumeration<T>) {
      if (auto name = describe::name_of(v)) {
        out_.push_back('.');
        literal_text::append_identifier(out_, *name);
      } else {
        fmt::format_to(std::back_inserter(out_), "@enumFromInt({})", static_cast<std::int64_t>(v));
      }
    } else if constexpr (std::is_integral_v<T>) {
      fmt::format_to(std::back_inserter(out_), "{}", v);
    } else if constexpr (std::is_same_v<T, float>) {
      literal_text::append_float(out_, v);
    } else if constexpr (describe::union_type<T>) {
      Container c = open(true, 1);
      std::visit(
          [&](const auto& payload) {
            entry(c, describe::tag_name(v));
            value(payload);
          },
          v.value);
      close(c);
    } else if constexpr (describe::record<T>) {
      std::size_t count = 0;
      describe::for_each_field<T>([&](const auto& f) { count += written(f, v.*(f.member)) ? 1 : 0; });
      Container c = open(true, count);
      describe::for_each_field<T>([&](const auto& f) {
        const auto& field_value = v.*(f.member);
        if (!written(f, field_value)) return;
        entry(c, f.name);
        value(field_value);
      });
      close(c);
    } else {
      static_assert(sizeof(T) == 0, "no struct-literal writing rule for this type");
    }
  }

  template <class E>
  void list(std::span<const E> items) {
    Container c = open(false, items.size());
    for (const auto& e : items) {
      entry(c, {});
      value(e);
    }
    close(c);
  }

 private:
  struct Container {
    bool named;
    std::size_t count;
    bool wrapped;
    bool any = false;
  };

  // A field with a default that holds it is left out; a required field is always written.
  template <class F, class V>
  static bool written(const F& f, const V& v) {
    if (f.presence == describe::Presence::required) return true;
    using R = typename F::record_type;
    static const R defaults{};
    if constexpr (std::is_same_v<V, float>)  // -0.0 is not the default 0.0
      return std::bit_cast<std::uint32_t>(v) != std::bit_cast<std::uint32_t>(defaults.*(f.member));
    else
      return !(v == defaults.*(f.member));
  }

  Container open(bool named, std::size_t count) {
    Container c{named, count, count > 2};
    if (c.wrapped) level_ = level_ == 255 ? 255 : static_cast<std::uint8_t>(level_ + 1);
    out_ += ".{";
    return c;
  }

  void entry(Container& c, std::string_view name) {
    if (c.any) out_.push_back(',');
    if (c.wrapped)
      newline();
    else if (c.named || c.count != 1)
      out_.push_back(' ');
    c.any = true;
    if (c.named) {
      out_.push_back('.');
      literal_text::append_identifier(out_, name);
      out_ += " = ";
    }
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

  void newline() {
    out_.push_back('\n');
    out_.append(static_cast<std::size_t>(level_) * 4, ' ');
  }

  std::string& out_;
  std::uint8_t level_ = 0;
};

}  // namespace zimbrel::config::literal_writer
