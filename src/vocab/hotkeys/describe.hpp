#pragma once
// The structure of the command vocabulary, described once and walked by every reader and
// writer (JSON reader and writer, struct-literal reader and writer, command schema).
//
// Records are plain structs with default member initialisers; each specialises
// `describe::Record<R>` with its schema name and its fields in declaration order.
// Unions are a struct holding `std::variant<P0, P1, ...> value` (alternative I is tag I);
// each specialises `describe::Union<U>` with its name and its tags in order.
// Enumerations specialise `describe::Enum<E>` with their members in declaration order
// (generated from X-macro tables). Item enumerations (menu-bar and popup-list items) also
// specialise `describe::Titles<E>` with each member's title path.
//
// The walks over this description, by kind of type, are the configuration's: over a value,
// reading and writing (config/walk.hpp), and over a type alone (config/type_walk.hpp).
//
// Reading: `describe::tag_of<U>(key)` gives the tag index and `describe::emplace_tag(u, index, f)`
// the payload to fill; `describe::with_field<R>(key, f)` finds a field (its index serves
// duplicate and required checks against `describe::field_count<R>`); `describe::from_name<E>`
// looks a member up by name (by length, no allocation), `from_value`/`from_position` by number.
// A field's presence is `required` exactly when the record has no default for it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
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
struct Union;  // static constexpr std::string_view name; static constexpr std::array<std::string_view, N> tags;
template <class E>
struct Enum;  // static constexpr std::string_view name; static constexpr std::array<Member<E>, N> members;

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

template <record R>
inline constexpr std::size_t field_count = std::tuple_size_v<std::remove_cvref_t<decltype(Record<R>::fields)>>;

// Calls f(field, index) for every field of R, in declaration order.
template <record R, class F>
constexpr void for_each_field_indexed(F&& f) {
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (f(std::get<I>(Record<R>::fields), I), ...);
  }(std::make_index_sequence<field_count<R>>{});
}

// Finds the field named `name` (whole, byte for byte), calls f(field) for it and returns its
// declaration index; returns nothing (and calls nothing) when R has no such field.
template <record R, class F>
constexpr std::optional<std::size_t> with_field(std::string_view name, F&& f) {
  std::optional<std::size_t> found;
  for_each_field_indexed<R>([&](const auto& fld, std::size_t i) {
    if (!found && fld.name.size() == name.size() && fld.name == name) {
      found = i;
      f(fld);
    }
  });
  return found;
}

// Enumeration helpers shared by every notation.
template <enumeration E>
constexpr std::optional<std::string_view> name_of(E value) {
  for (const auto& m : Enum<E>::members)
    if (m.value == value) return m.name;
  return std::nullopt;
}

// Member names of one enumeration ordered by length: a lookup compares only the names of the
// text's length, and allocates nothing. Built at compile time, once per enumeration.
template <enumeration E>
struct NameIndex {
  static constexpr std::size_t count = Enum<E>::members.size();
  static constexpr std::size_t max_length = [] {
    std::size_t m = 0;
    for (const auto& member : Enum<E>::members) m = member.name.size() > m ? member.name.size() : m;
    return m;
  }();
  struct Table {
    std::array<std::uint16_t, count> order{};           // member positions, shortest names first
    std::array<std::uint16_t, max_length + 2> start{};  // names of length L are order[start[L]..start[L+1])
  };
  static constexpr Table table = [] {
    Table t{};
    for (const auto& member : Enum<E>::members) ++t.start[member.name.size() + 1];
    for (std::size_t l = 1; l < t.start.size(); ++l) t.start[l] += t.start[l - 1];
    std::array<std::uint16_t, max_length + 2> next = t.start;
    for (std::size_t i = 0; i < count; ++i)
      t.order[next[Enum<E>::members[i].name.size()]++] = static_cast<std::uint16_t>(i);
    return t;
  }();
};

// The member position (0-based) of `name`, compared whole, byte for byte, case-sensitively.
template <enumeration E>
constexpr std::optional<std::size_t> position_of_name(std::string_view name) {
  using I = NameIndex<E>;
  if (name.size() > I::max_length) return std::nullopt;
  for (std::size_t k = I::table.start[name.size()]; k < I::table.start[name.size() + 1]; ++k) {
    const std::size_t i = I::table.order[k];
    if (Enum<E>::members[i].name == name) return i;
  }
  return std::nullopt;
}

template <enumeration E>
constexpr std::optional<E> from_name(std::string_view name) {
  if (auto i = position_of_name<E>(name)) return Enum<E>::members[*i].value;
  return std::nullopt;
}

// The member at declaration position `position` (which is also the value for every enumeration
// whose values are positions).
template <enumeration E>
constexpr std::optional<E> from_position(std::int64_t position) {
  if (position < 0 || static_cast<std::uint64_t>(position) >= Enum<E>::members.size()) return std::nullopt;
  return Enum<E>::members[static_cast<std::size_t>(position)].value;
}

// Declaration position of a member.
template <enumeration E>
constexpr std::optional<std::size_t> position_of(E value) {
  for (std::size_t i = 0; i < Enum<E>::members.size(); ++i)
    if (Enum<E>::members[i].value == value) return i;
  return std::nullopt;
}

// A menu or popup item's title path: two or three titles for a menu-bar item (the menu's own
// title first), one or two for a popup-list item. Every title is a NUL-terminated UTF-8 literal.
struct TitlePath {
  std::array<const char*, 3> titles{};
  std::uint8_t count = 0;

  constexpr TitlePath() = default;
  template <class... T>
    requires(sizeof...(T) >= 1 && sizeof...(T) <= 3 && (std::is_convertible_v<T, const char*> && ...))
  constexpr TitlePath(T... t) : titles{t...}, count(static_cast<std::uint8_t>(sizeof...(T))) {}

  constexpr std::size_t size() const { return count; }
  constexpr std::string_view operator[](std::size_t i) const { return titles[i]; }
  constexpr const char* const* begin() const { return titles.data(); }
  constexpr const char* const* end() const { return titles.data() + count; }
};

// Item enumerations (menu-bar and popup-list items) specialise `Titles<E>`:
// static constexpr std::array<TitlePath, N> paths; in member declaration order.
template <class E>
struct Titles;

template <class E>
concept item_enumeration = enumeration<E> && requires { Titles<E>::paths; };

template <item_enumeration E>
constexpr const TitlePath& title_path(E item) {
  return Titles<E>::paths[static_cast<std::size_t>(item)];
}

// Union tags.
template <union_type U>
constexpr std::optional<std::size_t> tag_of(std::string_view name) {
  for (std::size_t i = 0; i < Union<U>::tags.size(); ++i)
    if (Union<U>::tags[i] == name) return i;
  return std::nullopt;
}

// The index of a tag named in code; a name that is none of the union's tags does not compile.
template <union_type U>
consteval std::size_t tag_index(std::string_view name) {
  return tag_of<U>(name).value();
}

template <union_type U>
constexpr std::string_view tag_name(const U& u) {
  return Union<U>::tags[u.value.index()];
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

// X-list helpers for small enumerations written in a header (a row may carry more columns
// after the member's name; these two read only the name):
//   #define ZIMBREL_FOO(X) X(first) X(second)
//   enum class Foo : std::uint8_t { ZIMBREL_FOO(ZIMBREL_ENUM_ID) };
//   template <> struct describe::Enum<Foo> { using E = Foo; ...
//     static constexpr std::array members{ZIMBREL_FOO(ZIMBREL_ENUM_MEMBER)}; };
#define ZIMBREL_ENUM_ID(id, ...) id,
#define ZIMBREL_ENUM_MEMBER(id, ...) ::zimbrel::describe::Member<E>{#id, E::id},
