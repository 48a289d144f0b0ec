// The fixture: loading one, and building the applications' element trees from their
// blueprints.
#include <nlohmann/json.hpp>

#include "sim/fixture.hpp"

#include <fmt/format.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include "sim/fixture_fields.hpp"
#include "sim/protools_fixture.hpp"

namespace zimbrel::sim {

using nlohmann::json;
using platform::Pid;

std::string default_resources() {
  // An installed daemon has them in the data folder beside its own folder; one in the build
  // tree (or copied elsewhere without them) the copy in the sources.
  char exe[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n > 0) {
    std::string_view self(exe, static_cast<std::size_t>(n));
    std::string installed(self.substr(0, self.rfind('/') + 1));
    installed += ZIMBREL_SIM_RESOURCES_INSTALLED;
    struct stat st;
    if (::stat(installed.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return installed;
  }
  return ZIMBREL_SIM_RESOURCES;
}

std::expected<void, std::string> load_fixture(Machine& m, std::string_view fixture_json) {
  json doc = json::parse(fixture_json, nullptr, false, true);
  if (doc.is_discarded()) return std::unexpected(std::string("not a JSON object"));
  return load_fixture(m, std::make_shared<const json>(std::move(doc)));
}

std::expected<void, std::string> load_fixture(Machine& m, std::shared_ptr<const json> shared) {
  if (!shared->is_object()) return std::unexpected(std::string("not a JSON object"));
  if (auto bad = fixture_fault(*shared)) return std::unexpected(*bad);
  return load_builtin_fixture(m, std::move(shared));
}

std::expected<void, std::string> load_builtin_fixture(Machine& m, std::shared_ptr<const json> shared) {
  // A fault the shape check does not know of: one line naming the part of the fixture.
  std::string where = "the fixture";
  Machine::Deliveries out;
  try {
    std::lock_guard lock(m.mutex);
    if (auto fault = load_machine_locked(m, shared, where, out)) return std::unexpected(*fault);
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
  Node& menu_bar = new_node_locked(app.pid, app.app_node, "AXMenuBar");
  app.menu_bar = menu_bar.id;
  // The built-in menu bar is large and rarely read: its elements are made when first looked up.
  if (auto it = app.blueprint->find("menu_bar"); it != app.blueprint->end() && it->is_string()) {
    defer_menus_locked(app.pid, app.menu_bar, protools_menu_bar_elements(), &protools_menu_bar);
  } else if (it != app.blueprint->end() && it->is_array()) {
    add_menus_locked(app.pid, app.menu_bar, load_menu_bar(*it));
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
