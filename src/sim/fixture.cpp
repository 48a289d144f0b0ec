// The fixture: loading one, and building the applications' element trees from their
// blueprints.
#include <nlohmann/json.hpp>

#include "sim/fixture.hpp"

#include <fmt/format.h>

#include "sim/fixture_fields.hpp"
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
  Machine::Deliveries out;
  try {
    std::lock_guard lock(m.mutex);
    if (auto fault = load_machine_locked(m, doc, where, out)) return std::unexpected(*fault);
  } catch (const json::exception& e) {
    return std::unexpected(fmt::format("{}: {}", where, e.what()));
  }
  m.deliver(std::move(out));
  return {};
}

std::uint64_t Machine::build_element_locked(App& app, std::uint64_t parent, const json& blueprint) {
  Node& n = new_node_locked(app.pid, parent, std::string());
  load_element_locked(*this, app, n, blueprint);
  return n.id;
}

void Machine::build_app_tree_locked(App& app) {
  Node& root = new_node_locked(app.pid, 0, "AXApplication");
  root.title = app.name;
  app.app_node = root.id;
  app.z.clear();
  app.focused_window = 0;
  const json bar_blueprint = app.blueprint->contains("menu_bar") ? app.blueprint->at("menu_bar") : json::array();
  json bar = bar_blueprint.is_string() ? protools_menu_bar() : bar_blueprint;
  Node& menu_bar = new_node_locked(app.pid, app.app_node, "AXMenuBar");
  app.menu_bar = menu_bar.id;
  // A menu item and, when it has items, its submenu.
  std::function<std::uint64_t(std::uint64_t, const json&)> add_item = [&](std::uint64_t menu, const json& blueprint) {
    Node& item = new_node_locked(app.pid, menu, "AXMenuItem");
    std::uint64_t id = item.id;
    if (blueprint.value("separator", false)) {
      item.title = "";
      item.enabled = false;
      return id;
    }
    item.title = blueprint.value("title", std::string());
    item.enabled = blueprint.value("enabled", true);
    item.mark = opt_string(blueprint, "mark");
    item.toggles_mark = blueprint.value("toggles", false);
    item.opens = blueprint.value("opens", std::string());
    item.actions = {"AXPress", "AXCancel"};
    if (auto it = blueprint.find("items"); it != blueprint.end() && it->is_array()) {
      std::uint64_t sub = new_node_locked(app.pid, id, "AXMenu").id;
      for (auto& child : *it) add_item(sub, child);
    }
    return id;
  };
  if (bar.is_array()) {
    for (auto& menu_blueprint : bar) {
      Node& top = new_node_locked(app.pid, app.menu_bar, "AXMenuBarItem");
      top.title = menu_blueprint.value("title", std::string());
      top.actions = {"AXPress", "AXCancel"};
      std::uint64_t top_id = top.id;
      std::uint64_t menu = new_node_locked(app.pid, top_id, "AXMenu").id;
      if (auto it = menu_blueprint.find("items"); it != menu_blueprint.end() && it->is_array()) {
        for (auto& item : *it) add_item(menu, item);
      }
    }
  }
  if (auto it = app.blueprint->find("windows"); it != app.blueprint->end() && it->is_array()) {
    for (auto& w : *it) {
      std::uint64_t id = build_element_locked(app, app.app_node, w);
      app.z.push_back(id);
    }
    if (!app.z.empty()) app.focused_window = app.z.front();
  }
}

}  // namespace zimbrel::sim
