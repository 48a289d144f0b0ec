#pragma once
// The structural walk over a type of the vocabulary, without a value: what a description of
// the type (the command schema, schema.cpp) is built from.
//
// The walker knows the shapes: a union's variants with their tags in declaration order, a
// record's fields in declaration order with their names and whether they are required, an
// enumeration's members in declaration order, a list's element type. An optional is described
// by its inner type: only its field's required flag tells it apart. A notation plugs in as a
// type sink, which writes each shape and the leaf kinds.
//
// A type sink K, with B its own state for one open union, record or enumeration, provides:
//   B open_union();
//   template <class D> void variant(B&, std::string_view tag, D&& payload);
//   B open_record();
//   template <class D> void field(B&, std::string_view name, bool required, D&& type);
//   B open_enum();
//   void option(B&, std::string_view member);
//   void close(B&);                               // after the last variant, field or member
//   template <class D> void array(D&& element);   // a list
//   void leaf(Kind);                              // Kind::text, boolean, integer or real
// A D is called once, where the sink wants the inner type's description; it walks that type
// into the same sink.
#include <cstddef>
#include <string_view>
#include <utility>
#include <variant>

#include "config/type_kind.hpp"
#include "vocab/hotkeys/describe.hpp"

namespace zimbrel::config::walk {

template <class T, class K>
void describe_type(K& sink);

namespace detail {

template <describe::union_type U, class K>
void describe_union(K& sink) {
  using V = decltype(std::declval<U&>().value);
  auto box = sink.open_union();
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (sink.variant(box, describe::Union<U>::tags[I], [&] { describe_type<std::variant_alternative_t<I, V>>(sink); }),
     ...);
  }(std::make_index_sequence<std::variant_size_v<V>>{});
  sink.close(box);
}

template <describe::record R, class K>
void describe_record(K& sink) {
  auto box = sink.open_record();
  describe::for_each_field<R>([&](const auto& f) {
    using T = typename std::remove_cvref_t<decltype(f)>::value_type;
    sink.field(box, f.name, f.presence == describe::Presence::required, [&] { describe_type<T>(sink); });
  });
  sink.close(box);
}

template <describe::enumeration E, class K>
void describe_enum(K& sink) {
  auto box = sink.open_enum();
  for (const auto& member : describe::Enum<E>::members) sink.option(box, member.name);
  sink.close(box);
}

}  // namespace detail

// Describes the type T to the sink.
template <class T, class K>
void describe_type(K& sink) {
  constexpr Kind kind = kind_of<T>;
  if constexpr (kind == Kind::optional) {
    describe_type<typename T::value_type>(sink);
  } else if constexpr (kind == Kind::list) {
    sink.array([&] { describe_type<typename T::value_type>(sink); });
  } else if constexpr (kind == Kind::enumeration) {
    detail::describe_enum<T>(sink);
  } else if constexpr (kind == Kind::union_type) {
    detail::describe_union<T>(sink);
  } else if constexpr (kind == Kind::record) {
    detail::describe_record<T>(sink);
  } else if constexpr (kind != Kind::none) {
    sink.leaf(kind);
  } else {
    static_assert(sizeof(T) == 0, "no description for this type");
  }
}

}  // namespace zimbrel::config::walk
