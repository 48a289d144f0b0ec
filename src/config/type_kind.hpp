#pragma once
// The kinds of type the vocabulary is built from, as every walk over its description tells
// them apart (reading and writing values in walk.hpp, describing types in type_walk.hpp).
#include <cstdint>
#include <string>
#include <type_traits>

#include "vocab/hotkeys/describe.hpp"

namespace zimbrel::config::walk {

enum class Kind : std::uint8_t {
  optional,     // std::optional<T>: absent, or a T
  list,         // std::vector<T>
  text,         // std::string
  boolean,      // bool
  enumeration,  // a describe::enumeration
  integer,      // std::uint8_t ... std::int64_t
  real,         // float
  union_type,   // a describe::union_type: one tag and its payload
  record,       // a describe::record: fields in declaration order
  none,         // not part of the vocabulary
};

template <class T>
inline constexpr Kind kind_of = describe::is_optional<T>::value  ? Kind::optional
                                : describe::is_vector<T>::value  ? Kind::list
                                : std::is_same_v<T, std::string> ? Kind::text
                                : std::is_same_v<T, bool>        ? Kind::boolean
                                : describe::enumeration<T>       ? Kind::enumeration
                                : std::is_integral_v<T>          ? Kind::integer
                                : std::is_same_v<T, float>       ? Kind::real
                                : describe::union_type<T>        ? Kind::union_type
                                : describe::record<T>            ? Kind::record
                                                                 : Kind::none;

}  // namespace zimbrel::config::walk
