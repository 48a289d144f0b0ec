#include <nlohmann/json.hpp>

#include "sim/fixture_check.hpp"

#include <fmt/format.h>

#include <functional>
#include <initializer_list>
#include <string_view>

namespace zimbrel::sim {

namespace {

using nlohmann::json;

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

// Walks a fixture and keeps the first fault it meets.
class Checker {
 public:
  std::optional<std::string> fault;

  // The value at `path` must be of the wanted type.
  bool is(const json& j, const std::string& path, Want w) {
    if (fault) return false;
    if (fits(j, w)) return true;
    fault = fmt::format("{} must be {}, not {}", path, words(w), j.type_name());
    return false;
  }
  // Each field of the object `j` that is given must be of its type.
  void fields(const json& j, const std::string& path, std::initializer_list<std::pair<const char*, Want>> list) {
    for (const auto& [name, w] : list) {
      if (auto it = j.find(name); it != j.end()) is(*it, at(path, name), w);
    }
  }
  // The field `name`, when given and of the wanted type; each of its elements (or members) then
  // checked by `each`.
  void each(const json& j, const std::string& path, const char* name, Want w,
            const std::function<void(const json&, const std::string&)>& check) {
    auto it = j.find(name);
    if (it == j.end() || !is(*it, at(path, name), w)) return;
    if (it->is_array()) {
      for (std::size_t i = 0; i < it->size() && !fault; ++i) check((*it)[i], fmt::format("{}[{}]", at(path, name), i));
    } else if (it->is_object()) {
      for (const auto& [key, value] : it->items()) {
        if (fault) return;
        check(value, fmt::format("{}.{}", at(path, name), key));
      }
    }
  }

  void element(const json& j, const std::string& path) {
    if (!is(j, path, Want::object)) return;
    fields(j, path,
           {{"role", Want::string},
            {"subrole", Want::string},
            {"title", Want::string},
            {"id", Want::string},
            {"description", Want::string},
            {"mark", Want::string},
            {"press", Want::string},
            {"opens", Want::string},
            {"popup", Want::string},
            {"value", Want::scalar},
            {"enabled", Want::boolean},
            {"settable", Want::boolean},
            {"toggles", Want::boolean},
            {"close_button", Want::boolean},
            {"auto_close_ms", Want::integer},
            {"attributes", Want::object}});
    each(j, path, "frame", Want::array, [this](const json& v, const std::string& p) { is(v, p, Want::number); });
    each(j, path, "actions", Want::array, [this](const json& v, const std::string& p) { is(v, p, Want::string); });
    each(j, path, "children", Want::array, [this](const json& v, const std::string& p) { element(v, p); });
  }

  void menu_item(const json& j, const std::string& path) {
    if (!is(j, path, Want::object)) return;
    fields(j, path,
           {{"title", Want::string},
            {"mark", Want::string},
            {"opens", Want::string},
            {"enabled", Want::boolean},
            {"toggles", Want::boolean},
            {"separator", Want::boolean}});
    each(j, path, "items", Want::array, [this](const json& v, const std::string& p) { menu_item(v, p); });
  }

  void popup_item(const json& j, const std::string& path) {
    if (!is(j, path, Want::string_or_object) || j.is_string()) return;
    fields(j, path,
           {{"title", Want::string},
            {"mark", Want::string},
            {"value", Want::string},
            {"enabled", Want::boolean},
            {"toggles", Want::boolean}});
    each(j, path, "items", Want::array, [this](const json& v, const std::string& p) { popup_item(v, p); });
  }

  void app(const json& j, const std::string& path) {
    if (!is(j, path, Want::object)) return;
    fields(j, path,
           {{"bundle_id", Want::string},
            {"name", Want::string},
            {"location", Want::string},
            {"installed", Want::boolean},
            {"running", Want::boolean},
            {"pid", Want::integer},
            {"ax_refusals", Want::integer},
            {"quit_ms", Want::integer},
            {"menu_bar", Want::string_or_array}});
    if (auto it = j.find("menu_bar"); it != j.end() && it->is_array()) {
      each(j, path, "menu_bar", Want::string_or_array, [this](const json& v, const std::string& p) {
        if (!is(v, p, Want::object)) return;
        fields(v, p, {{"title", Want::string}});
        each(v, p, "items", Want::array, [this](const json& i, const std::string& q) { menu_item(i, q); });
      });
    }
    each(j, path, "windows", Want::array, [this](const json& v, const std::string& p) { element(v, p); });
    each(j, path, "templates", Want::object, [this](const json& v, const std::string& p) { element(v, p); });
    each(j, path, "on_key", Want::object, [this](const json& v, const std::string& p) { is(v, p, Want::string); });
    each(j, path, "popups", Want::object, [this](const json& v, const std::string& p) {
      if (!is(v, p, Want::object)) return;
      fields(v, p, {{"open", Want::string}, {"delay_ms", Want::integer}, {"items", Want::string_or_array}});
      if (auto it = v.find("items"); it != v.end() && it->is_array())
        each(v, p, "items", Want::array, [this](const json& i, const std::string& q) { popup_item(i, q); });
    });
  }

  void machine(const json& doc) {
    fields(doc, "",
           {{"clock", Want::string},
            {"accessibility", Want::boolean},
            {"symbol_images", Want::boolean},
            {"tap_source_fails", Want::boolean},
            {"midi_refuses", Want::string},
            {"resources", Want::string},
            {"frontmost", Want::string},
            {"applescript_errors", Want::object}});
    each(doc, "", "hotkeys_taken", Want::array, [this](const json& v, const std::string& p) {
      if (is(v, p, Want::object)) fields(v, p, {{"key", Want::integer}, {"mods", Want::integer}});
    });
    each(doc, "", "secrets", Want::array,
         [this](const json& v, const std::string& p) { is(v, p, Want::string_or_null); });
    each(doc, "", "mouse", Want::array, [this](const json& v, const std::string& p) { is(v, p, Want::number); });
    each(doc, "", "volumes", Want::array, [this](const json& v, const std::string& p) {
      if (!is(v, p, Want::object)) return;
      fields(v, p,
             {{"path", Want::string},
              {"name", Want::string},
              {"internal", Want::boolean},
              {"local", Want::boolean},
              {"browsable", Want::boolean},
              {"hidden", Want::boolean},
              {"readable", Want::boolean}});
    });
    each(doc, "", "midi_sources", Want::array, [this](const json& v, const std::string& p) {
      if (is(v, p, Want::string_or_object) && v.is_object()) fields(v, p, {{"name", Want::string}});
    });
    each(doc, "", "apps", Want::array, [this](const json& v, const std::string& p) { app(v, p); });
  }

 private:
  static std::string at(const std::string& path, const char* name) {
    return path.empty() ? std::string(name) : path + "." + name;
  }
};

}  // namespace

std::optional<std::string> fixture_fault(const nlohmann::json& doc) {
  Checker c;
  c.machine(doc);
  return c.fault;
}

}  // namespace zimbrel::sim
