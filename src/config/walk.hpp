#pragma once
// The structural walk over a value of the vocabulary, independent of the notation: reading one
// from a value source, writing one into a sink. (Walking a type without a value is
// type_walk.hpp's.)
//
// The walker knows the shapes (record, union, list, optional) and the description's rules
// (field lookup by whole name, each field at most once, required fields, defaults from member
// initialisers, union tags in declaration order, fields in declaration order).
//
// Reading. A notation plugs in as a value source: it says what its text holds at the place
// being read and carries out the leaf rules (booleans, integers, floats, texts, enumeration
// members) and its own error policy. The sources are `json::ReadContext` (json_reader.hpp,
// pulling tokens from json::Tokenizer, no tree), `literal::Reader` (literal/reader.hpp,
// over the struct-literal document's nodes) and, for the scripting service's replies,
// `ptsl::ReplySource` (ptsl/reply_reader.hpp, over json::ReadContext).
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
//
// Writing. A notation plugs in as a sink: it decides which fields of a record it writes, lays
// out containers and their entries, and writes the leaves. A record is a container of the
// fields it writes, each under its name, in declaration order; a union is a container of one
// entry, its payload under its tag; a list is a container of its elements; a present optional
// is its value. The sinks are `json::Writer` (json_writer.hpp) and `literal_writer::Writer`
// (literal_writer.hpp), and on the actions floor the scripting service's request body,
// `ptsl::BodyWriter` (ptsl/body_writer.hpp): `writes` leaves out every absent optional, the
// containers add no layout (compact JSON), and `write_enum` writes the member's full name.
//
// A sink K, with B its own state for one open container, provides:
//   template <class F, class V> bool writes(const F& field, const V& value);
//                                                 // whether a record field appears; F is a
//                                                 //   describe::Field, V its value type
//   B open_record(std::size_t entries);           // a record (entries: the fields it writes)
//                                                 //   or a union (one entry)
//   B open_list(std::size_t entries);
//   void key(B&, std::string_view name);          // before a field's value or a union's payload
//   void item(B&);                                // before a list element
//   void close(B&);                               // after the container's last entry
//   void write_null();                            // an absent optional that is written
//   void write_bool(bool);
//   template <class I> void write_int(I);         // std::uint8_t ... std::int64_t
//   void write_float(float);
//   void write_text(std::string_view);
//   template <class E> void write_enum(E);        // a describe::enumeration, also a value that
//                                                 //   names no member
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

#include "base/error.hpp"
#include "base/never_destroyed.hpp"
#include "config/type_kind.hpp"
#include "vocab/hotkeys/describe.hpp"

namespace zimbrel::config::walk {

template <class T, class S>
Status read_value(S& src, T& out);

template <class K, class T>
void write_value(K& sink, const T& v);

namespace detail {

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
    ((missing = missing ||
                (std::get<I>(fields).presence == describe::Presence::required && !(given & (std::uint64_t{1} << I)))),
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
  constexpr Kind kind = kind_of<T>;
  if constexpr (kind == Kind::optional) {
    auto null = src.take_null();
    if (!null) return std::unexpected(null.error());
    if (*null) {
      out.reset();
      return {};
    }
    return read_value(src, out.emplace());
  } else if constexpr (kind == Kind::list) {
    return src.read_list(
        [&](std::size_t count) {
          out.clear();
          out.reserve(count);
        },
        [&](S& at) { return read_value(at, out.emplace_back()); });
  } else if constexpr (kind == Kind::text) {
    return src.read_text(out);
  } else if constexpr (kind == Kind::boolean) {
    return src.read_bool(out);
  } else if constexpr (kind == Kind::enumeration) {
    return src.read_enum(out);
  } else if constexpr (kind == Kind::integer) {
    return src.read_int(out);
  } else if constexpr (kind == Kind::real) {
    return src.read_float(out);
  } else if constexpr (kind == Kind::union_type) {
    return detail::read_union(src, out);
  } else if constexpr (kind == Kind::record) {
    return detail::read_record(src, out);
  } else {
    static_assert(sizeof(T) == 0, "no reading rule for this type");
  }
}

// The value a field holds in a record built by default (its member initialiser), for sinks
// that compare a field with its default. The record is never destroyed: an export may still be
// under way while the process exits.
template <class F>
const typename F::value_type& default_of(const F& field) {
  static base::NeverDestroyed<typename F::record_type> defaults;
  return (*defaults).*(field.member);
}

// Writes the elements in order as a list.
template <class K, class E>
void write_list(K& sink, std::span<const E> items) {
  auto box = sink.open_list(items.size());
  for (const auto& e : items) {
    sink.item(box);
    write_value(sink, e);
  }
  sink.close(box);
}

namespace detail {

template <class K, describe::record R>
void write_record(K& sink, const R& v) {
  static_assert(describe::field_count<R> <= 64, "a record has at most 64 fields");
  std::uint64_t written = 0;  // bit I: field I is written
  std::size_t count = 0;
  describe::for_each_field_indexed<R>([&](const auto& f, std::size_t i) {
    if (!sink.writes(f, v.*(f.member))) return;
    written |= std::uint64_t{1} << i;
    ++count;
  });
  auto box = sink.open_record(count);
  describe::for_each_field_indexed<R>([&](const auto& f, std::size_t i) {
    if (!(written & (std::uint64_t{1} << i))) return;
    sink.key(box, f.name);
    write_value(sink, v.*(f.member));
  });
  sink.close(box);
}

template <class K, describe::union_type U>
void write_union(K& sink, const U& v) {
  auto box = sink.open_record(1);
  std::visit(
      [&](const auto& payload) {
        sink.key(box, describe::tag_name(v));
        write_value(sink, payload);
      },
      v.value);
  sink.close(box);
}

}  // namespace detail

// Writes `v`, a T, into the sink.
template <class K, class T>
void write_value(K& sink, const T& v) {
  constexpr Kind kind = kind_of<T>;
  if constexpr (kind == Kind::optional) {
    if (v)
      write_value(sink, *v);
    else
      sink.write_null();
  } else if constexpr (kind == Kind::list) {
    write_list(sink, std::span<const typename T::value_type>(v));
  } else if constexpr (kind == Kind::text) {
    sink.write_text(v);
  } else if constexpr (kind == Kind::boolean) {
    sink.write_bool(v);
  } else if constexpr (kind == Kind::enumeration) {
    sink.write_enum(v);
  } else if constexpr (kind == Kind::integer) {
    sink.write_int(v);
  } else if constexpr (kind == Kind::real) {
    sink.write_float(v);
  } else if constexpr (kind == Kind::union_type) {
    detail::write_union(sink, v);
  } else if constexpr (kind == Kind::record) {
    detail::write_record(sink, v);
  } else {
    static_assert(sizeof(T) == 0, "no writing rule for this type");
  }
}

}  // namespace zimbrel::config::walk
