#pragma once
// The structure of the command vocabulary, described once and walked by every reader and
// writer (JSON reader and writer, struct-literal reader and writer, command schema).
//
// Records are plain structs with default member initialisers; each specialises
// `describe::Record<R>` with its schema name and its fields in declaration order.
// Unions are a struct holding `std::variant<P0, P1, ...> value` (alternative I is tag I);
// each specialises `describe::Union<U>` with its name and its tags in order.
// Enumerations specialise `describe::Enum<E>` with their members in declaration order
// (generated from X-macro tables).
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <variant>
#include <vector>

namespace zimbrel::describe {

// How a field behaves when the configuration leaves it out.
enum class Presence : std::uint8_t {
  required,   // no default: leaving it out rejects the input
  defaulted,  // the member initialiser's value (for std::optional: absent or a value)
};

template <class R, class T>
struct Field {
  std::string_view name;
  T R::*member;
  Presence presence;
  using record_type = R;
  using value_type = T;
};

template <class R, class T>
constexpr Field<R, T> field(std::string_view name, T R::*member, Presence presence = Presence::defaulted) {
  return {name, member, presence};
}

template <class E>
struct Member {
  std::string_view name;
  E value;
};

// Primary templates: left undefined; a described type specialises one of them.
template <class R>
struct Record;  // static constexpr std::string_view name; static constexpr auto fields = std::tuple{field(...)...};
template <class U>
struct Union;   // static constexpr std::string_view name; static constexpr std::array<std::string_view, N> tags;
template <class E>
struct Enum;    // static constexpr std::string_view name; static constexpr std::array<Member<E>, N> members;

template <class T>
concept record = requires { Record<T>::fields; };
template <class T>
concept union_type = requires(T u) {
  Union<T>::tags;
  u.value;
};
template <class T>
concept enumeration = std::is_enum_v<T> && requires { Enum<T>::members; };

template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};
template <class T>
struct is_vector : std::false_type {};
template <class T, class A>
struct is_vector<std::vector<T, A>> : std::true_type {};

// A tag whose payload has no fields.
struct NoFields {
  bool operator==(const NoFields&) const = default;
};
template <>
struct Record<NoFields> {
  static constexpr std::string_view name = "";
  static constexpr auto fields = std::tuple{};
};

// Calls f(field) for every field of R, in declaration order.
template <record R, class F>
constexpr void for_each_field(F&& f) {
  std::apply([&](const auto&... fld) { (f(fld), ...); }, Record<R>::fields);
}

// Enumeration helpers shared by every notation.
template <enumeration E>
constexpr std::optional<std::string_view> name_of(E value) {
  for (const auto& m : Enum<E>::members)
    if (m.value == value) return m.name;
  return std::nullopt;
}

template <enumeration E>
constexpr std::optional<E> from_name(std::string_view name) {
  for (const auto& m : Enum<E>::members)
    if (m.name == name) return m.value;
  return std::nullopt;
}

template <enumeration E>
constexpr std::optional<E> from_value(std::int64_t value) {
  for (const auto& m : Enum<E>::members)
    if (static_cast<std::int64_t>(m.value) == value) return m.value;
  return std::nullopt;
}

// Emplaces alternative `index` (a runtime tag) of the union's variant and calls f with it.
// Returns false when the index is out of range.
template <union_type U, class F>
bool emplace_tag(U& u, std::size_t index, F&& f) {
  using V = decltype(u.value);
  return [&]<std::size_t... I>(std::index_sequence<I...>) {
    bool done = false;
    ((index == I ? (f(u.value.template emplace<I>()), done = true) : false), ...);
    return done;
  }(std::make_index_sequence<std::variant_size_v<V>>{});
}

}  // namespace zimbrel::describe
