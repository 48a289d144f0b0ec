#pragma once
// The reply reader: one reply body read into a reply record (replies.hpp), straight from the
// text, by the strict JSON tokenizer and the structural walk (config/walk.hpp).
//
// - The reply is one JSON object (else UnexpectedToken); only white space may follow it.
// - Keys are compared byte for byte with the field names; a key that names no field is
//   passed over with its whole value, at every depth; a field given twice in one object is
//   DuplicateField.
// - A field left out or null is absent; a required field that is absent is MissingField.
// - Strings: JSON strings, escapes decoded. Lists: arrays. Booleans: true and false.
// - Integers: a number or a string holding one, written as an integer or with a whole value
//   (InvalidNumber for a fraction, Overflow out of the field's range).
// - Value-set members: a string or number whose text is a member's full name (or one of its
//   other spellings, value_sets.hpp), or plain decimal integer text ("-0" and text holding
//   ".", "e" or "E" excluded) naming a member's number; other text is InvalidEnumTag, other
//   kinds of value UnexpectedToken.
// - Any other kind of value for a field is UnexpectedToken; malformed JSON gives the
//   tokenizer's errors.
#include <cstdint>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "config/json_reader.hpp"
#include "config/json_tokenizer.hpp"
#include "config/walk.hpp"
#include "ptsl/value_sets.hpp"
#include "vocab/hotkeys/describe.hpp"

namespace zimbrel::ptsl {

// The member a value's text names, by the rule above.
template <describe::enumeration E>
Result<E> member_from_text(std::string_view text) {
  if (auto m = describe::from_name<E>(text)) return *m;
  for (const auto& alias : Aliases<E>::members)
    if (alias.name == text) return alias.value;
  std::string_view digits = text;
  bool negative = false;
  if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) {
    negative = digits[0] == '-';
    digits.remove_prefix(1);
  }
  if (digits.empty() || digits.size() > 18 || (negative && digits.find_first_not_of('0') == std::string_view::npos))
    return fail(Error::InvalidEnumTag);
  std::int64_t v = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return fail(Error::InvalidEnumTag);
    v = v * 10 + (c - '0');
  }
  if (auto m = describe::from_value<E>(negative ? -v : v)) return *m;
  return fail(Error::InvalidEnumTag);
}

// The value source of the walk for reply bodies: the JSON reader's rules for booleans,
// integers, nulls, records and lists (unknown members skipped), and the rules above for
// strings and value-set members.
struct ReplySource {
  explicit ReplySource(config::json::Tokenizer& t) : tokens(t), json{t, {.skip_unknown_fields = true}} {}

  config::json::Tokenizer& tokens;
  config::json::ReadContext json;

  static std::unexpected<Error> mismatch(Error what) { return fail(what); }
  Result<bool> take_null() { return json.take_null(); }
  Status read_bool(bool& out) { return json.read_bool(out); }
  template <class I>
  Status read_int(I& out) {
    return json.read_int(out);
  }

  Status read_text(std::string& out) {
    auto t = tokens.next();
    if (!t) return std::unexpected<Error>(t.error());
    if (t->kind != config::json::Kind::string) return fail(Error::UnexpectedToken);
    out.assign(t->text);
    return {};
  }

  template <describe::enumeration E>
  Status read_enum(E& out) {
    auto t = tokens.next();
    if (!t) return std::unexpected<Error>(t.error());
    if (t->kind != config::json::Kind::string && t->kind != config::json::Kind::number)
      return fail(Error::UnexpectedToken);
    auto m = member_from_text<E>(t->text);
    if (!m) return std::unexpected<Error>(m.error());
    out = *m;
    return {};
  }

  template <class F>
  Status read_record(F&& field) {
    return json.read_record([&](std::string_view name, config::json::ReadContext&) { return field(name, *this); });
  }

  template <class R, class F>
  Status read_list(R&& reserve, F&& element) {
    return json.read_list(reserve, [&](config::json::ReadContext&) { return element(*this); });
  }
};

namespace detail {

// MissingField when a field marked required holds nothing (it was given as null), at any
// depth.
template <class T>
Status check_required(const T& v) {
  if constexpr (describe::is_optional<T>::value) {
    return v ? check_required(*v) : Status{};
  } else if constexpr (describe::is_vector<T>::value) {
    for (const auto& e : v)
      if (auto st = check_required(e); !st) return st;
    return {};
  } else if constexpr (describe::record<T>) {
    Status st;
    describe::for_each_field<T>([&](const auto& f) {
      if (!st) return;
      const auto& value = v.*(f.member);
      if constexpr (describe::is_optional<std::remove_cvref_t<decltype(value)>>::value)
        if (f.presence == describe::Presence::required && !value) st = fail(Error::MissingField);
      if (st) st = check_required(value);
    });
    return st;
  } else {
    return {};
  }
}

}  // namespace detail

// Reads a whole reply body as a T.
template <class T>
Result<T> read_reply(std::string_view text) {
  try {
    config::json::Tokenizer tokens(text);
    ReplySource source(tokens);
    T out{};
    if (auto st = config::walk::read_value(source, out); !st) return std::unexpected<Error>(st.error());
    if (auto st = tokens.finish(); !st) return std::unexpected<Error>(st.error());
    if (auto st = detail::check_required(out); !st) return std::unexpected<Error>(st.error());
    return out;
  } catch (const std::bad_alloc&) {
    return fail(Error::OutOfMemory);
  }
}

}  // namespace zimbrel::ptsl
