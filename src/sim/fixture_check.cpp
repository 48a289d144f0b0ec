/*
 * Decides whether a fixture value has the wanted JSON type and, when it does not, keeps a fault
 * naming the path, the wanted type and the actual one.
 */
#include "sim/fixture_check.hpp"

namespace zimbrel::sim {

namespace {

using nlohmann::json;

bool fits(const json& j, Want w) {
  switch (w) {
    case Want::string: return j.is_string();
    case Want::boolean: return j.is_boolean();
    case Want::number: return j.is_number();
    case Want::integer: return j.is_number_integer();
    case Want::array: return j.is_array();
    case Want::object: return j.is_object();
    case Want::scalar: return j.is_string() || j.is_boolean() || j.is_number();
    case Want::string_or_array: return j.is_string() || j.is_array();
    case Want::string_or_object: return j.is_string() || j.is_object();
    case Want::string_or_null: return j.is_string() || j.is_null();
  }
  return false;
}

std::string_view words(Want w) {
  switch (w) {
    case Want::string: return "a string";
    case Want::boolean: return "true or false";
    case Want::number: return "a number";
    case Want::integer: return "a whole number";
    case Want::array: return "an array";
    case Want::object: return "an object";
    case Want::scalar: return "a string, a number or true or false";
    case Want::string_or_array: return "a string or an array";
    case Want::string_or_object: return "a string or an object";
    case Want::string_or_null: return "a string or null";
  }
  return "";
}

}  // namespace

// Once a fault is kept, every later check fails at once, so only the first fault survives and
// check_kind's walk can stop.
bool ShapeCheck::is(const json& j, const std::string& path, Want w) {
  if (fault) return false;
  if (fits(j, w)) return true;
  // For example, a frame given as text at apps[0].windows[0].frame gives "apps[0].windows[0].frame
  // must be an array, not string".
  fault = fmt::format("{} must be {}, not {}", path, words(w), j.type_name());
  return false;
}

}  // namespace zimbrel::sim
