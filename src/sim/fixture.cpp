// The fixture: loading one, and building the applications' element trees from its
// descriptions.
#include <nlohmann/json.hpp>

#include "sim/fixture.hpp"

#include <fmt/format.h>

#include "sim/fixture_check.hpp"
#include "sim/protools_fixture.hpp"

namespace zimbrel::sim {

using nlohmann::json;
using platform::Pid;

namespace {

std::optional<std::string> opt_string(const json& j, const char* key) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

std::optional<bool> opt_bool(const json& j, const char* key) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_boolean()) return std::nullopt;
  return it->get<bool>();
}

std::optional<platform::Value> to_value(const json& j) {
  if (j.is_string()) return platform::Value(j.get<std::string>());
  if (j.is_boolean()) return platform::Value(j.get<bool>());
  if (j.is_number_integer()) return platform::Value(j.get<std::int64_t>());
  if (j.is_number()) return platform::Value(j.get<double>());
  return std::nullopt;
}

void parse_popup_items(const json& items, std::vector<PopupItem>& out) {
  if (!items.is_array()) return;
  for (auto& j : items) {
    PopupItem item;
    if (j.is_string()) {
      item.title = j.get<std::string>();
    } else {
      item.title = j.value("title", std::string());
      item.mark = opt_string(j, "mark");
      item.value = opt_string(j, "value");
      item.enabled = j.value("enabled", true);
      item.toggles = j.value("toggles", false);
      if (j.contains("items")) parse_popup_items(j["items"], item.items);
      item.submenu_opens = j.value("submenu", std::string()) != "never";
    }
    out.push_back(std::move(item));
  }
}

PopupSpec parse_popup(const std::string& name, const json& j) {
  PopupSpec p;
  p.name = name;
  std::string open = j.value("open", std::string("delay"));
  p.open = open == "click" ? PopupOpen::click : open == "never" ? PopupOpen::never : PopupOpen::delay;
  p.delay_ms = j.value("delay_ms", std::int64_t{0});
  const json& items = j.contains("items") ? j["items"] : json::array();
  if (items.is_string()) {
    parse_popup_items(protools_popup_items(items.get<std::string>()), p.items);
  } else {
    parse_popup_items(items, p.items);
  }
  return p;
}

// A fixture's menu items: {"title", "enabled", "mark", "toggles", "opens", "items"} or
// {"separator": true}.
std::vector<MenuItemSpec> menu_items_of(const json& list) {
  std::vector<MenuItemSpec> items;
  for (auto& spec : list) {
    MenuItemSpec& item = items.emplace_back();
    if (spec.value("separator", false)) {
      item.separator = true;
      continue;
    }
    item.title = spec.value("title", std::string());
    item.enabled = spec.value("enabled", true);
    item.mark = opt_string(spec, "mark");
    item.toggles = spec.value("toggles", false);
    item.opens = spec.value("opens", std::string());
    if (auto it = spec.find("items"); it != spec.end() && it->is_array()) {
      item.submenu = true;
      item.items = menu_items_of(*it);
    }
  }
  return items;
}

// A fixture's menu bar: [{"title", "items"}].
MenuBarSpec menus_of(const json& bar) {
  MenuBarSpec menus;
  for (auto& spec : bar) {
    MenuItemSpec& menu = menus.emplace_back();
    menu.title = spec.value("title", std::string());
    if (auto it = spec.find("items"); it != spec.end() && it->is_array()) menu.items = menu_items_of(*it);
  }
  return menus;
}

std::expected<void, std::string> load_checked(Machine& m, const json& doc, std::string& where);

}  // namespace

std::string default_resources() { return ZIMBREL_SIM_RESOURCES; }

std::expected<void, std::string> load_fixture(Machine& m, std::string_view fixture_json) {
  const json doc = json::parse(fixture_json, nullptr, false, true);
  if (doc.is_discarded()) return std::unexpected(std::string("not a JSON object"));
  return load_fixture(m, doc);
}

std::expected<void, std::string> load_fixture(Machine& m, const json& doc) {
  if (!doc.is_object()) return std::unexpected(std::string("not a JSON object"));
  if (auto bad = fixture_fault(doc)) return std::unexpected(*bad);
  // A fault the shape check does not know of: one line naming the part of the fixture.
  std::string where = "the fixture";
  try {
    return load_checked(m, doc, where);
  } catch (const json::exception& e) {
    return std::unexpected(fmt::format("{}: {}", where, e.what()));
  }
}

namespace {

std::expected<void, std::string> load_checked(Machine& m, const json& doc, std::string& where) {
  Machine::Deliveries out;
  {
    std::lock_guard lock(m.mutex);
    m.trusted = doc.value("accessibility", true);
    m.symbol_images = doc.value("symbol_images", true);
    m.tap_source_fails = doc.value("tap_source_fails", false);
    m.midi_refuses = doc.value("midi_refuses", std::string());
    // Hot-key combinations another program holds: [{"key": 36, "mods": 6400}].
    where = "hotkeys_taken";
    if (auto it = doc.find("hotkeys_taken"); it != doc.end() && it->is_array()) {
      for (auto& h : *it) {
        m.hotkeys.push_back(
            {h.value("key", 0u), h.value("mods", 0u), platform::HotkeyId{platform::four_cc("othr"), 0}});
      }
    }
    where = "secrets";
    if (auto it = doc.find("secrets"); it != doc.end() && it->is_array()) {
      for (std::size_t i = 0; i < 2 && i < it->size(); ++i) {
        m.secrets[i] = (*it)[i].is_string() ? std::optional((*it)[i].get<std::string>()) : std::nullopt;
      }
    }
    m.resources = doc.value("resources", default_resources());
    where = "mouse";
    if (auto it = doc.find("mouse"); it != doc.end() && it->is_array() && it->size() == 2) {
      m.mouse = {(*it)[0].get<double>(), (*it)[1].get<double>()};
    }
    where = "volumes";
    if (auto it = doc.find("volumes"); it != doc.end() && it->is_array()) {
      for (auto& v : *it) {
        platform::Volume sv;
        sv.path = v.value("path", std::string());
        sv.readable = v.value("readable", true);
        sv.hidden = v.value("hidden", false);
        sv.internal = opt_bool(v, "internal");
        sv.local = opt_bool(v, "local");
        sv.browsable = opt_bool(v, "browsable");
        sv.name = opt_string(v, "name");
        m.volumes.push_back(std::move(sv));
      }
    }
    where = "midi_sources";
    if (auto it = doc.find("midi_sources"); it != doc.end() && it->is_array()) {
      for (auto& s : *it) {
        m.midi_sources.push_back(
            {m.next_midi_id++, s.is_string() ? std::optional(s.get<std::string>()) : opt_string(s, "name")});
      }
    }
    where = "applescript_errors";
    if (auto it = doc.find("applescript_errors"); it != doc.end() && it->is_object()) {
      for (auto& [needle, text] : it->items())
        m.applescript_errors[needle] = text.is_string() ? text.get<std::string>() : text.dump();
    }
    if (auto it = doc.find("apps"); it != doc.end() && it->is_array()) {
      for (auto& a : *it) {
        where = fmt::format("apps[{}]", m.apps.size());
        if (!a.is_object() || !a.contains("bundle_id")) return std::unexpected(std::string("an app without bundle_id"));
        App& app = m.apps.emplace_back();
        app.bundle_id = a["bundle_id"].get<std::string>();
        app.name = a.value("name", app.bundle_id);
        app.location = a.value("location", fmt::format("/Applications/{}.app", app.name));
        app.installed = a.value("installed", true);
        app.ax_refusals = a.value("ax_refusals", 0);
        app.quit_ms = a.value("quit_ms", std::int64_t{0});
        app.spec = std::make_shared<const json>(a);
        if (auto p = a.find("popups"); p != a.end() && p->is_object()) {
          for (auto& [name, spec] : p->items()) app.popups[name] = parse_popup(name, spec);
        }
      }
      for (auto& app : m.apps) {
        where = fmt::format("apps (\"{}\")", app.bundle_id);
        if (app.spec->value("running", false)) m.launch_locked(app, out);
      }
    }
    if (auto f = opt_string(doc, "frontmost")) {
      if (App* app = m.app_by_bundle_locked(*f, true)) m.set_front_locked(app->pid);
    }
  }
  m.deliver(std::move(out));
  return {};
}

}  // namespace

std::uint64_t Machine::build_element_locked(App& app, std::uint64_t parent, const json& spec) {
  Node& n = new_node_locked(app.pid, parent, spec.value("role", std::string("AXGroup")));
  std::uint64_t id = n.id;
  n.subrole = opt_string(spec, "subrole");
  n.title = opt_string(spec, "title");
  n.identifier = opt_string(spec, "id");
  n.description = opt_string(spec, "description");
  if (auto it = spec.find("value"); it != spec.end()) n.value = to_value(*it);
  // The application fills the value in later: {"after_ms": 100, "value": "..."}.
  if (auto it = spec.find("value_later"); it != spec.end() && it->is_object()) {
    if (auto later = to_value(it->value("value", json()))) value_after_locked(id, it->value("after_ms", 0), *later);
  }
  n.enabled = spec.value("enabled", true);
  n.mark = opt_string(spec, "mark");
  n.value_settable = spec.value("settable", n.role == "AXTextField" || n.role == "AXTextArea");
  n.toggles_mark = spec.value("toggles", false);
  n.opens = spec.value("opens", std::string());
  n.closes_window = spec.value("press", std::string()) == "close";
  n.popup = spec.value("popup", std::string());
  if (auto it = spec.find("frame"); it != spec.end() && it->is_array() && it->size() == 4) {
    n.position = platform::Point{(*it)[0].get<double>(), (*it)[1].get<double>()};
    n.size = platform::Size{(*it)[2].get<double>(), (*it)[3].get<double>()};
  } else if (n.role == "AXWindow") {
    n.position = platform::Point{100, 100};
    n.size = platform::Size{800, 600};
  }
  if (auto it = spec.find("actions"); it != spec.end() && it->is_array()) {
    for (auto& a : *it) n.actions.push_back(a.get<std::string>());
  } else if (n.role == "AXButton" || n.role == "AXCheckBox" || n.role == "AXRadioButton" || n.role == "AXPopUpButton" ||
             n.role == "AXMenuItem" || n.role == "AXMenuBarItem") {
    n.actions.push_back("AXPress");
  } else if (n.role == "AXWindow") {
    n.actions.push_back("AXRaise");
  }
  if (!n.popup.empty() && std::find(n.actions.begin(), n.actions.end(), "AXShowMenu") == n.actions.end()) {
    n.actions.push_back("AXShowMenu");
  }
  if (auto it = spec.find("attributes"); it != spec.end() && it->is_object()) {
    for (auto& [k, v] : it->items()) {
      if (auto val = to_value(v)) n.extra[k] = *val;
    }
  }
  if (n.role == "AXWindow" && spec.value("close_button", true)) {
    Node& close = new_node_locked(app.pid, id, "AXButton");
    close.subrole = "AXCloseButton";
    close.description = "close button";
    close.actions = {"AXPress"};
    close.closes_window = true;
  }
  if (auto it = spec.find("children"); it != spec.end() && it->is_array()) {
    for (auto& child : *it) build_element_locked(app, id, child);
  }
  return id;
}

void Machine::build_app_tree_locked(App& app) {
  Node& root = new_node_locked(app.pid, 0, "AXApplication");
  root.title = app.name;
  app.app_node = root.id;
  app.z.clear();
  app.focused_window = 0;
  Node& menu_bar = new_node_locked(app.pid, app.app_node, "AXMenuBar");
  app.menu_bar = menu_bar.id;
  // The built-in menu bar is large and rarely read: its elements are made when first looked up.
  if (auto it = app.spec->find("menu_bar"); it != app.spec->end() && it->is_string()) {
    defer_menus_locked(app.pid, app.menu_bar, protools_menu_bar());
  } else if (it != app.spec->end() && it->is_array()) {
    add_menus_locked(app.pid, app.menu_bar, menus_of(*it));
  }
  if (auto it = app.spec->find("windows"); it != app.spec->end() && it->is_array()) {
    for (auto& w : *it) {
      std::uint64_t id = build_element_locked(app, app.app_node, w);
      app.z.push_back(id);
    }
    if (!app.z.empty()) app.focused_window = app.z.front();
  }
}

}  // namespace zimbrel::sim
