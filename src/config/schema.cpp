#include "config/schema.hpp"

#include <cstddef>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "vocab/hotkeys/command.hpp"
#include "vocab/hotkeys/describe.hpp"

namespace zimbrel::config {
namespace {

void append_string(std::string& out, std::string_view text) {
  static constexpr char hex[] = "0123456789abcdef";
  out += '"';
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      out += "\\u00";
      out += hex[u >> 4];
      out += hex[u & 15];
    } else {
      out += c;
    }
  }
  out += '"';
}

template <class T>
void append_schema(std::string& out);

template <describe::union_type U>
void append_union(std::string& out) {
  using V = decltype(std::declval<U&>().value);
  out += R"({"kind":"union","variants":[)";
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (
        [&] {
          if constexpr (I > 0) out += ',';
          out += R"({"name":)";
          append_string(out, describe::Union<U>::tags[I]);
          out += R"(,"schema":)";
          append_schema<std::variant_alternative_t<I, V>>(out);
          out += '}';
        }(),
        ...);
  }(std::make_index_sequence<std::variant_size_v<V>>{});
  out += "]}";
}

template <describe::record R>
void append_record(std::string& out) {
  out += R"({"kind":"struct","fields":[)";
  bool first = true;
  describe::for_each_field<R>([&](const auto& field) {
    using T = typename std::remove_cvref_t<decltype(field)>::value_type;
    if (!first) out += ',';
    first = false;
    out += R"({"name":)";
    append_string(out, field.name);
    out += R"(,"required":)";
    out += field.presence == describe::Presence::required ? "true" : "false";
    out += R"(,"schema":)";
    append_schema<T>(out);
    out += '}';
  });
  out += "]}";
}

template <describe::enumeration E>
void append_enum(std::string& out) {
  out += R"({"kind":"enum","options":[)";
  bool first = true;
  for (const auto& member : describe::Enum<E>::members) {
    if (!first) out += ',';
    first = false;
    append_string(out, member.name);
  }
  out += "]}";
}

template <class T>
void append_schema(std::string& out) {
  if constexpr (describe::union_type<T>) {
    append_union<T>(out);
  } else if constexpr (describe::record<T>) {
    append_record<T>(out);
  } else if constexpr (describe::enumeration<T>) {
    append_enum<T>(out);
  } else if constexpr (describe::is_optional<T>::value) {
    append_schema<typename T::value_type>(out);
  } else if constexpr (describe::is_vector<T>::value) {
    out += R"({"kind":"array","schema":)";
    append_schema<typename T::value_type>(out);
    out += '}';
  } else if constexpr (std::is_same_v<T, std::string>) {
    out += R"({"kind":"string"})";
  } else if constexpr (std::is_same_v<T, bool>) {
    out += R"({"kind":"bool"})";
  } else if constexpr (std::is_integral_v<T>) {
    out += R"({"kind":"int"})";
  } else if constexpr (std::is_floating_point_v<T>) {
    out += R"({"kind":"float"})";
  } else {
    static_assert(sizeof(T) == 0, "type not described");
  }
}

}  // namespace

std::string_view schema() {
  static const std::string text = [] {
    std::string out;
    out.reserve(32 * 1024);
    append_schema<hotkeys::Command>(out);
    return out;
  }();
  return text;
}

}  // namespace zimbrel::config
