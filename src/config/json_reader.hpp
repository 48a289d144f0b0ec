#pragma once
// The JSON reader: the leaf rules and error policy of JSON, as a value source for the
// structural walk over the vocabulary's description (config/walk.hpp), pulling tokens.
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
#include "config/walk.hpp"
#include "config/where.hpp"
#include "vocab/hotkeys/describe.hpp"

namespace zimbrel::config::json {

namespace detail {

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

}  // namespace detail

using config::Where;

// The JSON value source for the structural walk (config/walk.hpp): pulls tokens, builds no
// tree, and passes itself on to fields, payloads and elements.
struct ReadContext {
  Tokenizer& tokens;
  JsonOptions options;
  // When set, the path of the value being read: a failure leaves the path of its value here.
  std::string* trail = nullptr;

  static std::unexpected<Error> mismatch(Error what) { return fail(what); }

  Result<bool> take_null() {
    auto k = tokens.peek();
    if (!k) return std::unexpected<Error>(k.error());
    if (*k != Kind::null) return false;
    (void)tokens.next();
    return true;
  }

  Status read_bool(bool& out) {
    auto t = tokens.next();
    if (!t) return std::unexpected<Error>(t.error());
    if (t->kind == Kind::true_ || t->kind == Kind::false_) {
      out = t->kind == Kind::true_;
      return {};
    }
    return fail(Error::UnexpectedToken);
  }

  template <class I>
  Status read_int(I& out) {
    auto text = scalar_text();
    if (!text) return std::unexpected<Error>(text.error());
    auto v = detail::integer_from_text<I>(*text);
    if (!v) return std::unexpected<Error>(v.error());
    out = *v;
    return {};
  }

  Status read_float(float& out) {
    auto text = scalar_text();
    if (!text) return std::unexpected<Error>(text.error());
    auto v = parse_float_text(*text);
    if (!v) return std::unexpected<Error>(v.error());
    out = *v;
    return {};
  }

  Status read_text(std::string& out) {
    auto t = tokens.next();
    if (!t) return std::unexpected<Error>(t.error());
    if (t->kind == Kind::string) {
      out.assign(t->text);
      return {};
    }
    if (t->kind != Kind::begin_array) return fail(Error::UnexpectedToken);
    out.clear();
    for (;;) {
      auto k = tokens.peek();
      if (!k) return std::unexpected<Error>(k.error());
      if (*k == Kind::end_array) {
        (void)tokens.next();
        return {};
      }
      std::uint8_t byte = 0;
      if (auto st = read_int(byte); !st) return st;
      out.push_back(static_cast<char>(byte));
    }
  }

  template <describe::enumeration E>
  Status read_enum(E& out) {
    auto text = scalar_text();
    if (!text) return std::unexpected<Error>(text.error());
    auto v = detail::enum_from_text<E>(*text);
    if (!v) return std::unexpected<Error>(v.error());
    out = *v;
    return {};
  }

  template <class F>
  Status read_record(F&& field) {
    if (auto st = expect(Kind::begin_object); !st) return st;
    for (;;) {
      auto k = tokens.next();
      if (!k) return std::unexpected<Error>(k.error());
      if (k->kind == Kind::end_object) return {};
      if (k->kind != Kind::key) return fail(Error::UnexpectedToken);
      const std::size_t mark = enter(".", k->text);
      auto found = field(k->text, *this);
      if (!found) return std::unexpected<Error>(found.error());
      if (!*found && !options.skip_unknown_fields) return fail(Error::UnknownField);
      leave(mark);
      if (*found) continue;
      if (auto st = tokens.skip_value(); !st) return st;
    }
  }

  template <class F>
  Status read_union(F&& tag) {
    if (auto st = expect(Kind::begin_object); !st) return st;
    auto k = tokens.next();
    if (!k) return std::unexpected<Error>(k.error());
    if (k->kind != Kind::key) return fail(Error::UnexpectedToken);
    const std::size_t mark = enter(".", k->text);
    auto found = tag(k->text, *this);
    if (!found) return std::unexpected<Error>(found.error());
    if (!*found) return fail(Error::UnknownField);
    leave(mark);
    return expect(Kind::end_object);
  }

  template <class R, class F>
  Status read_list(R&& reserve, F&& element) {
    if (auto st = expect(Kind::begin_array); !st) return st;
    reserve(std::size_t{0});
    for (std::size_t i = 0;; ++i) {
      auto k = tokens.peek();
      if (!k) return std::unexpected<Error>(k.error());
      if (*k == Kind::end_array) {
        (void)tokens.next();
        return {};
      }
      const std::size_t mark = trail ? enter("[", std::to_string(i) + "]") : 0;
      if (auto st = element(*this); !st) return st;
      leave(mark);
    }
  }

 private:
  // Adds one step to the trail; returns the length to go back to.
  std::size_t enter(std::string_view sep, std::string_view step) {
    if (!trail) return 0;
    const std::size_t mark = trail->size();
    trail->append(sep).append(step);
    return mark;
  }
  void leave(std::size_t mark) {
    if (trail) trail->resize(mark);
  }

  // Takes the next token, which must be of `kind`.
  Status expect(Kind kind) {
    auto t = tokens.next();
    if (!t) return std::unexpected<Error>(t.error());
    if (t->kind != kind) return fail(Error::UnexpectedToken);
    return {};
  }

  // The text of a number or string token, for enumerations and numbers.
  Result<std::string_view> scalar_text() {
    auto t = tokens.next();
    if (!t) return std::unexpected<Error>(t.error());
    if (t->kind != Kind::number && t->kind != Kind::string) return fail(Error::UnexpectedToken);
    return t->text;
  }
};

// Reads one value of type T into `out`, which holds T's default on entry.
template <class T>
Status read_value(ReadContext& cx, T& out) {
  return walk::read_value(cx, out);
}

// Reads one whole document holding a T into `out` (which holds T's default); only white
// space may follow it. With `where`, a failure says where it stopped.
template <class T>
Status read_document(std::string_view text, JsonOptions options, T& out, Where* where = nullptr) {
  try {
    Tokenizer tokens(text);
    ReadContext cx{tokens, options, where ? &where->path : nullptr};
    Status st = read_value(cx, out);
    if (st) st = tokens.finish();
    if (!st && where) where->offset = tokens.offset();
    return st;
  } catch (const std::bad_alloc&) {
    return fail(Error::OutOfMemory);
  }
}

}  // namespace zimbrel::config::json
