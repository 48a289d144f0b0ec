#pragma once
// The JSON reader: one walker over the vocabulary's description, pulling tokens.
//
// Rules by kind of type:
// - record: an object; members in any order, each named field at most once
//   (DuplicateField); an unknown member is UnknownField, or is skipped whole under
//   `skip_unknown_fields`; a required field left out is MissingField; a defaulted field left
//   out keeps its member initialiser.
// - union: an object with exactly one member, a tag (else UnknownField; empty object or a
//   second member: UnexpectedToken), holding the tag's payload.
// - enumeration: a string or number naming a member, or integer text equal to a member's
//   value (names first); "-0" or text with ".", "e", "E" is InvalidEnumTag.
// - integer: a number or a string holding one; integer text, or float text with an
//   integral value; InvalidCharacter, InvalidNumber (fraction), Overflow (range).
// - float: a number or a string holding one (also hexadecimal, inf, nan).
// - bool: true or false. text: a string, or an array of byte values 0-255.
// - optional: null is absent. list: an array.
// Any other kind of token is UnexpectedToken.
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "config/json_options.hpp"
#include "config/json_tokenizer.hpp"
#include "config/number_text.hpp"
#include "hotkeys/describe.hpp"

namespace zimbrel::config::json {

struct ReadContext {
  Tokenizer& tokens;
  JsonOptions options;
};

template <class T>
Status read_value(ReadContext& cx, T& out);

namespace detail {

template <class T>
inline constexpr bool is_integer = std::is_integral_v<T> && !std::is_same_v<T, bool>;

inline Result<Token> take(ReadContext& cx) { return cx.tokens.next(); }

// The text of a number or string token, for enumerations and numbers.
inline Result<std::string_view> scalar_text(ReadContext& cx) {
  auto t = take(cx);
  if (!t) return std::unexpected<Error>(t.error());
  if (t->kind != Kind::number && t->kind != Kind::string) return fail(Error::UnexpectedToken);
  return t->text;
}

template <class I>
Result<I> integer_from_text(std::string_view text) {
  using L = std::numeric_limits<I>;
  if (!is_float_form(text)) {
    auto it = parse_integer_text(text);
    if (!it) return std::unexpected<Error>(it.error());
    if (it->negative) {
      if (it->magnitude == 0) return I{0};
      if constexpr (std::is_unsigned_v<I>) {
        return fail(Error::Overflow);
      } else {
        const auto limit = static_cast<std::uint64_t>(-(static_cast<std::int64_t>(L::min()) + 1)) + 1;
        if (it->magnitude > limit) return fail(Error::Overflow);
        return static_cast<I>(-static_cast<std::int64_t>(it->magnitude - 1) - 1);
      }
    }
    if (it->magnitude > static_cast<std::uint64_t>(L::max())) return fail(Error::Overflow);
    return static_cast<I>(it->magnitude);
  }
  auto d = parse_double_text(text);
  if (!d) return std::unexpected<Error>(d.error());
  if (std::isnan(*d)) return fail(Error::InvalidNumber);
  if (std::isinf(*d)) return fail(Error::Overflow);
  if (std::trunc(*d) != *d) return fail(Error::InvalidNumber);
  if (*d < static_cast<double>(L::min()) || *d > static_cast<double>(L::max())) return fail(Error::Overflow);
  return static_cast<I>(*d);
}

template <describe::enumeration E>
Result<E> enum_from_text(std::string_view text) {
  if (auto m = describe::from_name<E>(text)) return *m;
  if (is_float_form(text)) return fail(Error::InvalidEnumTag);
  auto it = parse_integer_text(text);
  if (!it || it->magnitude > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
    return fail(Error::InvalidEnumTag);
  const auto v = static_cast<std::int64_t>(it->magnitude);
  if (auto m = describe::from_value<E>(it->negative ? -v : v)) return *m;
  return fail(Error::InvalidEnumTag);
}

template <describe::record R>
Status read_record(ReadContext& cx, R& out) {
  constexpr auto& fields = describe::Record<R>::fields;
  constexpr std::size_t count = std::tuple_size_v<std::remove_cvref_t<decltype(fields)>>;
  static_assert(count <= 64, "a record has at most 64 fields");
  auto t = take(cx);
  if (!t) return std::unexpected<Error>(t.error());
  if (t->kind != Kind::begin_object) return fail(Error::UnexpectedToken);
  std::uint64_t given = 0;
  for (;;) {
    auto k = take(cx);
    if (!k) return std::unexpected<Error>(k.error());
    if (k->kind == Kind::end_object) break;
    if (k->kind != Kind::key) return fail(Error::UnexpectedToken);
    // The key's text may live in the tokenizer's scratch space: compare before taking more.
    std::size_t found = count;
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      (void)((found == count && std::get<I>(fields).name == k->text && (found = I, true)) || ...);
    }(std::make_index_sequence<count>{});
    if (found == count) {
      if (!cx.options.skip_unknown_fields) return fail(Error::UnknownField);
      if (auto st = cx.tokens.skip_value(); !st) return st;
      continue;
    }
    const std::uint64_t bit = std::uint64_t{1} << found;
    if (given & bit) return fail(Error::DuplicateField);
    given |= bit;
    Status st;
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      (void)((I == found && (st = read_value(cx, out.*(std::get<I>(fields).member)), true)) || ...);
    }(std::make_index_sequence<count>{});
    if (!st) return st;
  }
  bool missing = false;
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    ((missing = missing || (std::get<I>(fields).presence == describe::Presence::required &&
                            !(given & (std::uint64_t{1} << I)))),
     ...);
  }(std::make_index_sequence<count>{});
  if (missing) return fail(Error::MissingField);
  return {};
}

template <describe::union_type U>
Status read_union(ReadContext& cx, U& out) {
  auto t = take(cx);
  if (!t) return std::unexpected<Error>(t.error());
  if (t->kind != Kind::begin_object) return fail(Error::UnexpectedToken);
  auto k = take(cx);
  if (!k) return std::unexpected<Error>(k.error());
  if (k->kind != Kind::key) return fail(Error::UnexpectedToken);
  const auto tag = describe::tag_of<U>(k->text);
  if (!tag) return fail(Error::UnknownField);
  Status st;
  describe::emplace_tag(out, *tag, [&](auto& payload) { st = read_value(cx, payload); });
  if (!st) return st;
  auto e = take(cx);
  if (!e) return std::unexpected<Error>(e.error());
  if (e->kind != Kind::end_object) return fail(Error::UnexpectedToken);
  return {};
}

}  // namespace detail

// Reads one value of type T into `out`, which holds T's default on entry.
template <class T>
Status read_value(ReadContext& cx, T& out) {
  using namespace detail;
  if constexpr (describe::is_optional<T>::value) {
    auto k = cx.tokens.peek();
    if (!k) return std::unexpected<Error>(k.error());
    if (*k == Kind::null) {
      (void)cx.tokens.next();
      out.reset();
      return {};
    }
    return read_value(cx, out.emplace());
  } else if constexpr (describe::is_vector<T>::value) {
    auto t = take(cx);
    if (!t) return std::unexpected<Error>(t.error());
    if (t->kind != Kind::begin_array) return fail(Error::UnexpectedToken);
    out.clear();
    for (;;) {
      auto k = cx.tokens.peek();
      if (!k) return std::unexpected<Error>(k.error());
      if (*k == Kind::end_array) {
        (void)cx.tokens.next();
        return {};
      }
      if (auto st = read_value(cx, out.emplace_back()); !st) return st;
    }
  } else if constexpr (std::is_same_v<T, std::string>) {
    auto t = take(cx);
    if (!t) return std::unexpected<Error>(t.error());
    if (t->kind == Kind::string) {
      out.assign(t->text);
      return {};
    }
    if (t->kind != Kind::begin_array) return fail(Error::UnexpectedToken);
    out.clear();
    for (;;) {
      auto k = cx.tokens.peek();
      if (!k) return std::unexpected<Error>(k.error());
      if (*k == Kind::end_array) {
        (void)cx.tokens.next();
        return {};
      }
      std::uint8_t byte = 0;
      if (auto st = read_value(cx, byte); !st) return st;
      out.push_back(static_cast<char>(byte));
    }
  } else if constexpr (std::is_same_v<T, bool>) {
    auto t = take(cx);
    if (!t) return std::unexpected<Error>(t.error());
    if (t->kind == Kind::true_ || t->kind == Kind::false_) {
      out = t->kind == Kind::true_;
      return {};
    }
    return fail(Error::UnexpectedToken);
  } else if constexpr (describe::enumeration<T>) {
    auto text = scalar_text(cx);
    if (!text) return std::unexpected<Error>(text.error());
    auto v = enum_from_text<T>(*text);
    if (!v) return std::unexpected<Error>(v.error());
    out = *v;
    return {};
  } else if constexpr (is_integer<T>) {
    auto text = scalar_text(cx);
    if (!text) return std::unexpected<Error>(text.error());
    auto v = integer_from_text<T>(*text);
    if (!v) return std::unexpected<Error>(v.error());
    out = *v;
    return {};
  } else if constexpr (std::is_same_v<T, float>) {
    auto text = scalar_text(cx);
    if (!text) return std::unexpected<Error>(text.error());
    auto v = parse_float_text(*text);
    if (!v) return std::unexpected<Error>(v.error());
    out = *v;
    return {};
  } else if constexpr (describe::union_type<T>) {
    return read_union(cx, out);
  } else if constexpr (describe::record<T>) {
    return read_record(cx, out);
  } else {
    static_assert(sizeof(T) == 0, "no JSON reading rule for this type");
  }
}

// Reads one whole document holding a T into `out` (which holds T's default); only white
// space may follow it.
template <class T>
Status read_document(std::string_view text, JsonOptions options, T& out) {
  try {
    Tokenizer tokens(text);
    ReadContext cx{tokens, options};
    if (auto st = read_value(cx, out); !st) return st;
    return tokens.finish();
  } catch (const std::bad_alloc&) {
    return fail(Error::OutOfMemory);
  }
}

}  // namespace zimbrel::config::json
