#pragma once
// How the fixture's fields are described (the format is in README.md): each kind of object is
// a table with one row per field, which the shape check walks and the load reads through. A
// row says the field's name, the type its value must have, how the value goes into the thing
// being built and what that thing holds when the field is left out.
//
// Included only by the fixture's own files: the walks are templates over the JSON library.
#include <nlohmann/json.hpp>

#include <fmt/format.h>

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zimbrel::sim {

// The type a field's value must have.
enum class Want {
  string,
  boolean,
  number,
  integer,
  array,
  object,
  scalar,
  string_or_array,
  string_or_object,
  string_or_null
};

// Walks a fixture and keeps the first fault it meets.
class ShapeCheck {
 public:
  std::optional<std::string> fault;

  // The value at `path` must be of the wanted type.
  bool is(const nlohmann::json& j, const std::string& path, Want w);
};

// Checks one member of an array or of an object that a field holds.
using CheckMember = void (*)(ShapeCheck&, const nlohmann::json&, const std::string& path);

// One field of an object of the fixture, loaded into a `Target`.
template <class Target>
struct Field {
  std::string_view name;
  Want want;
  // For an array or an object: the check of each of its members; none when they are free.
  CheckMember members = nullptr;
  // Puts the value (of the wanted type) into the target; none when it is read where it is used.
  void (*load)(Target&, const nlohmann::json&) = nullptr;
  // Gives the target what it holds when the field is left out, where that is not simply the
  // target's own default.
  void (*absent)(Target&) = nullptr;
  // For an object that is one thing of a kind of its own (not a collection): its check.
  CheckMember whole = nullptr;
};

// A kind of value: its own type (an object, or a string that stands for one) and the fields
// it may have. Fields run in the order of the table: a row may rely on the rows above it.
template <class Target>
struct Kind {
  Want want;
  std::span<const Field<Target>> fields;
};

// Checks a value of the kind and each field of it that is given.
template <class Target>
void check_kind(ShapeCheck& c, const Kind<Target>& kind, const nlohmann::json& j, const std::string& path) {
  if (!c.is(j, path, kind.want) || !j.is_object()) return;
  for (const auto& f : kind.fields) {
    auto it = j.find(f.name);
    if (it == j.end()) continue;
    const std::string at = path.empty() ? std::string(f.name) : fmt::format("{}.{}", path, f.name);
    if (!c.is(*it, at, f.want)) continue;
    if (f.whole != nullptr) f.whole(c, *it, at);
    if (f.members == nullptr) continue;
    if (it->is_array()) {
      for (std::size_t i = 0; i < it->size() && !c.fault; ++i) f.members(c, (*it)[i], fmt::format("{}[{}]", at, i));
    } else if (it->is_object()) {
      for (const auto& [key, value] : it->items()) {
        if (c.fault) return;
        f.members(c, value, fmt::format("{}.{}", at, key));
      }
    }
  }
}

// The member checks a row names: a member of a kind, or a plain value of a type.
template <const auto& kind>
void check_member(ShapeCheck& c, const nlohmann::json& j, const std::string& path) {
  check_kind(c, kind, j, path);
}
template <Want want>
void check_plain(ShapeCheck& c, const nlohmann::json& j, const std::string& path) {
  c.is(j, path, want);
}

// Loads one field of a checked object into the target: its value when given, else its default.
template <class Target>
void load_field(const Field<Target>& f, Target& target, const nlohmann::json& object) {
  auto it = object.find(f.name);
  if (it == object.end()) {
    if (f.absent) f.absent(target);
  } else if (f.load) {
    f.load(target, *it);
  }
}

// Loads a checked object of the kind into the target, field by field in the table's order.
template <class Target>
void load_kind(const Kind<Target>& kind, Target& target, const nlohmann::json& object) {
  for (const auto& f : kind.fields) load_field(f, target, object);
}

}  // namespace zimbrel::sim
