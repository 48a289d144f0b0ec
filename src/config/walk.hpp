#pragma once
// The structural walk over the vocabulary's description, independent of the notation.
//
// The walker knows the shapes (record, union, list, optional) and the description's rules
// (field lookup by whole name, each field at most once, required fields, defaults from member
// initialisers, union tags in declaration order). A notation plugs in as a value source: it
// says what its text holds at the place being read and carries out the leaf rules (booleans,
// integers, floats, texts, enumeration members) and its own error policy. The sources are
// `json::ReadContext` (json_reader.hpp, pulling tokens from json::Tokenizer, no tree) and
// `literal::Reader` (literal/reader.hpp, over the struct-literal document's nodes).
//
// The walker reports a structural failure through `mismatch(what)` with what = DuplicateField
// or MissingField; the source turns it into its own error. A name handed to a `read_record` or
// `read_union` callback is compared before the value is read, so it may live in scratch space
// that reading the value overwrites. A source that is a stream passes itself as `at`.
//
// A value source S, positioned at one value, provides:
//   std::unexpected<Error> mismatch(Error what);        // the failure to return for `what`
//   Result<bool> take_null();                            // true: the value is null (and taken)
//   Status read_bool(bool&);
//   template <class I> Status read_int(I&);              // std::uint8_t ... std::int64_t
//   Status read_float(float&);
//   Status read_text(std::string&);
//   template <class E> Status read_enum(E&);             // a describe::enumeration
//   template <class F> Status read_record(F&& field);    // field(name, S& at_value) -> Result<bool found>;
//                                                        //   a field not found is skipped or fails,
//                                                        //   by the source's policy
//   template <class F> Status read_union(F&& tag);       // tag(name, S& at_payload) -> Result<bool found>;
//                                                        //   a tag not found fails
//   template <class R, class F> Status read_list(R&& reserve, F&& element);
//                                                        // reserve(count) once when the count is known
//                                                        //   (else reserve(0)), then element(S& at_element)
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "base/error.hpp"
#include "vocab/hotkeys/describe.hpp"

namespace zimbrel::config::walk {

template <class T, class S>
Status read_value(S& src, T& out);

namespace detail {

template <class T>
inline constexpr bool is_integer = std::is_integral_v<T> && !std::is_same_v<T, bool>;

template <describe::record R, class S>
Status read_record(S& src, R& out) {
  constexpr auto& fields = describe::Record<R>::fields;
  constexpr std::size_t count = std::tuple_size_v<std::remove_cvref_t<decltype(fields)>>;
  static_assert(count <= 64, "a record has at most 64 fields");
  std::uint64_t given = 0;
  Status st = src.read_record([&](std::string_view name, S& at) -> Result<bool> {
    std::size_t found = count;
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      ((found == count && std::get<I>(fields).name == name ? void(found = I) : void()), ...);
    }(std::make_index_sequence<count>{});
    if (found == count) return false;
    const std::uint64_t bit = std::uint64_t{1} << found;
    if (given & bit) return src.mismatch(Error::DuplicateField);
    given |= bit;
    Status field_status;
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      ((I == found ? void(field_status = read_value(at, out.*(std::get<I>(fields).member))) : void()), ...);
    }(std::make_index_sequence<count>{});
    if (!field_status) return std::unexpected(field_status.error());
    return true;
  });
  if (!st) return st;
  bool missing = false;
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    ((missing = missing || (std::get<I>(fields).presence == describe::Presence::required &&
                            !(given & (std::uint64_t{1} << I)))),
     ...);
  }(std::make_index_sequence<count>{});
  if (missing) return src.mismatch(Error::MissingField);
  return {};
}

template <describe::union_type U, class S>
Status read_union(S& src, U& out) {
  return src.read_union([&](std::string_view name, S& at) -> Result<bool> {
    const auto tag = describe::tag_of<U>(name);
    if (!tag) return false;
    Status st;
    describe::emplace_tag(out, *tag, [&](auto& payload) { st = read_value(at, payload); });
    if (!st) return std::unexpected(st.error());
    return true;
  });
}

}  // namespace detail

// Reads the value at `src` as a T into `out`, which holds T's default on entry.
template <class T, class S>
Status read_value(S& src, T& out) {
  if constexpr (describe::is_optional<T>::value) {
    auto null = src.take_null();
    if (!null) return std::unexpected(null.error());
    if (*null) {
      out.reset();
      return {};
    }
    return read_value(src, out.emplace());
  } else if constexpr (describe::is_vector<T>::value) {
    return src.read_list(
        [&](std::size_t count) {
          out.clear();
          out.reserve(count);
        },
        [&](S& at) { return read_value(at, out.emplace_back()); });
  } else if constexpr (std::is_same_v<T, std::string>) {
    return src.read_text(out);
  } else if constexpr (std::is_same_v<T, bool>) {
    return src.read_bool(out);
  } else if constexpr (describe::enumeration<T>) {
    return src.read_enum(out);
  } else if constexpr (detail::is_integer<T>) {
    return src.read_int(out);
  } else if constexpr (std::is_same_v<T, float>) {
    return src.read_float(out);
  } else if constexpr (describe::union_type<T>) {
    return detail::read_union(src, out);
  } else if constexpr (describe::record<T>) {
    return detail::read_record(src, out);
  } else {
    static_assert(sizeof(T) == 0, "no reading rule for this type");
  }
}

}  // namespace zimbrel::config::walk
