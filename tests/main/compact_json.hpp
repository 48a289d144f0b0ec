/*
 * Two recursive templates pick a branch by the value's kind with if constexpr, in a fixed order:
 * optional, text, enumeration or number, union, record, list. same_value is structural equality,
 * and write_json calls it on each non-required record field to drop the ones equal to a
 * default-constructed record. Both are declared ahead so that nested fields can recurse into
 * either of them. compact_json is the entry point and owns the output buffer. A type that reaches
 * no branch stops the build at its static_assert.
 */
#pragma once
// A small, test-only writer of the compact JSON form of a vocabulary value: keys in
// declaration order, and only the fields that differ from their record's defaults
// (required fields always). It walks the description traits, so it shares nothing with the
// data it describes; the tests compare its output with hand-written expected text.
#include <fmt/format.h>

#include <concepts>
#include <optional>
#include <ranges>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "vocab/hotkeys/describe.hpp"

namespace zimbrel::test {

// nullptr_t is ruled out by hand, so a null pointer constant is never treated as text.
template <class T>
concept text_like = std::convertible_to<const T&, std::string_view> && !std::is_same_v<T, std::nullptr_t>;

// Text is excluded so that std::string, itself a forward range, is written as one quoted string
// and not as an array of characters.
template <class T>
concept list_like = !text_like<T> && std::ranges::forward_range<const T>;

// Detects std::optional, which both templates unwrap before trying any other branch.
template <class T>
struct optional_traits : std::false_type {};
template <class T>
struct optional_traits<std::optional<T>> : std::true_type {};

template <class T>
bool same_value(const T& a, const T& b);

template <class T>
void write_json(const T& value, std::string& out);

// Only a quote or a backslash gets a backslash in front of it, and every other byte is copied as
// is. For example, a"b becomes "a\"b".
inline void write_text(std::string_view s, std::string& out) {
  out += '"';
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
}

template <class T>
bool same_value(const T& a, const T& b) {
  // Two empty optionals are equal, and an empty one never equals an engaged one. Only when both
  // are engaged are the payloads compared.
  if constexpr (optional_traits<T>::value) {
    if (a.has_value() != b.has_value()) return false;
    return !a.has_value() || same_value(*a, *b);
  } else if constexpr (text_like<T>) {
    return std::string_view(a) == std::string_view(b);
  } else if constexpr (describe::enumeration<T> || std::is_arithmetic_v<T>) {
    return a == b;
  } else if constexpr (describe::union_type<T>) {
    // Different active alternatives differ at once, so the fold below only has to compare payloads
    // of the same alternative.
    if (a.value.index() != b.value.index()) return false;
    using V = std::decay_t<decltype(a.value)>;
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
      bool same = false;
      (void)((a.value.index() == I ? (same = same_value(std::get<I>(a.value), std::get<I>(b.value)), true) : false) ||
             ...);
      return same;
    }(std::make_index_sequence<std::variant_size_v<V>>{});
  } else if constexpr (describe::record<T>) {
    // Every field is visited in declaration order. Once same is false, && skips the remaining
    // comparisons.
    bool same = true;
    describe::for_each_field<T>([&](const auto& f) { same = same && same_value(a.*(f.member), b.*(f.member)); });
    return same;
  } else if constexpr (list_like<T>) {
    // Both ranges are walked together, and they are equal only if both end at the same time. [1,2]
    // against [1,2,3] leaves ib short of its end, so the result is false.
    auto ia = std::ranges::begin(a);
    auto ib = std::ranges::begin(b);
    for (; ia != std::ranges::end(a) && ib != std::ranges::end(b); ++ia, ++ib)
      if (!same_value(*ia, *ib)) return false;
    return ia == std::ranges::end(a) && ib == std::ranges::end(b);
  } else {
    static_assert(sizeof(T) == 0, "no comparison for this type");
  }
}

template <class T>
void write_json(const T& value, std::string& out) {
  if constexpr (optional_traits<T>::value) {
    // null reaches the output only when the optional is not dropped as a default, for example as a
    // required field or as a top-level value.
    if (value)
      write_json(*value, out);
    else
      out += "null";
  } else if constexpr (text_like<T>) {
    write_text(std::string_view(value), out);
  } else if constexpr (std::is_same_v<T, bool>) {
    out += value ? "true" : "false";
  } else if constexpr (describe::enumeration<T>) {
    auto name = describe::name_of(value);
    // A value with no name in the enumeration's description is written as "?".
    write_text(name ? *name : std::string_view("?"), out);
  } else if constexpr (std::is_floating_point_v<T>) {
    // Floats are widened to double and printed in fmt's default form, so 0.5f becomes 0.5.
    out += fmt::format("{}", static_cast<double>(value));
  } else if constexpr (std::is_integral_v<T>) {
    out += fmt::format("{}", value);
  } else if constexpr (describe::union_type<T>) {
    // A union is written as a one-key object, {"tag":payload}, with the tag looked up by the
    // active alternative's index.
    std::visit(
        [&](const auto& payload) {
          out += '{';
          write_text(describe::Union<T>::tags[value.value.index()], out);
          out += ':';
          write_json(payload, out);
          out += '}';
        },
        value.value);
  } else if constexpr (describe::record<T>) {
    // Built once per record type, so the record type must be default-constructible. Being a
    // function-local static, it is initialized once even if threads race.
    static const T defaults{};
    out += '{';
    bool first = true;
    describe::for_each_field<T>([&](const auto& f) {
      const auto& v = value.*(f.member);
      // Required fields are written even when they equal the default, while the other fields are
      // written only when they differ from it.
      if (f.presence != describe::Presence::required && same_value(v, defaults.*(f.member))) return;
      // first tracks comma placement because skipped fields can fall anywhere. A record whose
      // first field is default and whose second is 2 gives {"b":2}, and one with every optional
      // field at its default gives {}.
      if (!first) out += ',';
      first = false;
      write_text(f.name, out);
      out += ':';
      write_json(v, out);
    });
    out += '}';
  } else if constexpr (list_like<T>) {
    // An empty list is written as [].
    out += '[';
    bool first = true;
    for (const auto& e : value) {
      if (!first) out += ',';
      first = false;
      write_json(e, out);
    }
    out += ']';
  } else {
    static_assert(sizeof(T) == 0, "no writer for this type");
  }
}

template <class T>
std::string compact_json(const T& value) {
  std::string out;
  write_json(value, out);
  return out;
}

}  // namespace zimbrel::test
