#include "sim/protools_fixture.hpp"

#include <initializer_list>
#include <string>
#include <utility>

#include "vocab/protools/menus/menus.hpp"

namespace zimbrel::sim {

using nlohmann::json;

namespace {

// Finds or adds the item titled `title` in a JSON item list.
json& child(json& items, const char* title) {
  for (auto& item : items) {
    // Compared in place: comparing with the JSON value would make one of the title first.
    auto it = item.find("title");
    if (it != item.end() && it->is_string() && it->get_ref<const std::string&>() == title) return item;
  }
  items.push_back({{"title", title}});
  return items.back();
}

// Adds one title path (first title: the menu or popup item) under `items`.
template <class Titles = std::initializer_list<const char*>>
void add_path(json& items, const Titles& titles, bool toggles) {
  json* list = &items;
  std::size_t i = 0;
  for (const char* t : titles) {
    json& item = child(*list, t);
    if (++i == titles.size()) {
      if (toggles) item["toggles"] = true;
      break;
    }
    if (!item.contains("items")) item["items"] = json::array();
    list = &item["items"];
  }
}

// Menus whose items are check items (pressing flips the mark).
bool toggling_menu(const char* menu) {
  std::string m(menu);
  return m == "View" || m == "Options";
}

// The AudioSuite menu: category and plug-in, as a sound editor's machine has them.
constexpr std::pair<const char*, const char*> audiosuite_plugins[] = {
    {"Reverb", "D-Verb"},
    {"EQ", "EQ3 7-Band"},
    {"Other", "Gain"},
    {"iZotope", "RX 11 Connect"},
    {"Steinberg", "SpectraLayers Bridge: Edit"},
    {"Avid", "Reverse"},
    {"Reverb", "ValhallaVintageVerb"},
    {"Reverb", "Altiverb 8"},
    {"Reverb", "ValhallaSupermassive"},
    {"Reverb", "Irid"},
    {"Delay", "ValhallaDelay"},
    {"Delay", "Slapper"},
    {"Delay", "GRM Delays"},
    {"Delay", "ValhallaFreqEcho"},
    {"Plugin Alliance", "Black Box Analog Design HG-2"},
    {"Dynamics", "6060 Ultimate MC"},
    {"Dynamics", "Analog Channel AC202"},
    {"Dynamics", "ML8000 Limiter"},
    {"Tonsturm", "DopplerPro"},
    {"Tonsturm", "TRAVELER"},
    {"Tonsturm", "FrqShift"},
    {"Pitch Shift", "Relativity"},
    {"Pitch Shift", "Pitch 'n Time Pro"},
    {"Pitch Shift", "X-Form"},
    {"Pitch Shift", "Vari-Fi"},
    {"MeldaProduction", "MCombMB"},
    {"SoundToys", "Tremolator"},
    {"The Cargo Cult", "Envy"},
    {"Noise Reduction", "Brusfri"},
    {"Noise Reduction", "RX 11 Spectral De-noise"},
    {"Noise Reduction", "RX 11 De-click"},
    {"Noise Reduction", "RX 11 De-clip"},
};

// How long the built-in popups take to open.
constexpr int popup_delay_ms = 30;

std::string plugin_window(const char* plugin) { return std::string("Audio Suite: ") + plugin; }

}  // namespace

json protools_window_templates() {
  json templates = json::object();
  for (auto [category, plugin] : audiosuite_plugins) {
    templates[plugin_window(plugin)] = {
        {"role", "AXWindow"},
        {"subrole", "AXStandardWindow"},
        {"title", plugin_window(plugin)},
        {"children", json::array({{{"role", "AXButton"}, {"title", "Preview Processing"}},
                                  {{"role", "AXButton"}, {"title", "Analyze"}},
                                  {{"role", "AXButton"}, {"title", "Render"}, {"opens", "Processing"}}})}};
  }
  templates["Processing"] = {
      {"role", "AXWindow"},
      {"subrole", "AXDialog"},
      {"title", "Processing"},
      {"close_button", false},
      {"auto_close_ms", 100},
      {"children", json::array({{{"role", "AXProgressIndicator"}, {"description", "progress"}}})}};
  return templates;
}

namespace {

// Finds or adds the item titled `title` in a menu's item list.
MenuItemBlueprint& child(std::vector<MenuItemBlueprint>& items, std::string_view title) {
  for (auto& item : items) {
    if (item.title == title) return item;
  }
  items.push_back({.title = std::string(title)});
  return items.back();
}

// Adds one title path (first title: the menu) under `menus`.
void add_path(MenuBarBlueprint& menus, std::initializer_list<const char*> titles, bool toggles) {
  std::vector<MenuItemBlueprint>* list = &menus;
  std::size_t i = 0;
  for (const char* t : titles) {
    MenuItemBlueprint& item = child(*list, t);
    if (++i == titles.size()) {
      if (toggles) item.toggles = true;
      break;
    }
    item.submenu = true;
    list = &item.items;
  }
}

MenuBarBlueprint make_protools_menu_bar() {
  MenuBarBlueprint menus;
  auto fixed_menu = [&](const char* title, std::initializer_list<const char*> items) {
    MenuItemBlueprint& m = child(menus, title);
    m.submenu = true;
    for (const char* item : items) child(m.items, item);
  };
  fixed_menu("Apple", {"About This Mac"});
  fixed_menu("Pro Tools", {"About Pro Tools", "Quit Pro Tools"});
#define X(member, menu, ...) add_path(menus, {menu, __VA_ARGS__}, toggling_menu(menu));
#include "vocab/protools/menus/menubar_clip.def"
#include "vocab/protools/menus/menubar_edit.def"
#include "vocab/protools/menus/menubar_event.def"
#include "vocab/protools/menus/menubar_file.def"
#include "vocab/protools/menus/menubar_track.def"
#include "vocab/protools/menus/menubar_view.def"
#undef X
  // AudioSuite: each plug-in opens its window ("Audio Suite: <name>", a window template).
  for (auto [category, plugin] : audiosuite_plugins) {
    add_path(menus, {"AudioSuite", category, plugin}, false);
    child(child(child(menus, "AudioSuite").items, category).items, plugin).opens = plugin_window(plugin);
  }
#define X(member, menu, ...) add_path(menus, {menu, __VA_ARGS__}, toggling_menu(menu));
#include "vocab/protools/menus/menubar_options.def"
#include "vocab/protools/menus/menubar_setup.def"
#include "vocab/protools/menus/menubar_window.def"
#undef X
  // The clip trims as the edit commands name their submenu ("Trim Clip"), beside "Trim".
  for (const char* item : {"To Selection", "To Fill Selection", "Start to Fill Selection", "End to Fill Selection"})
    add_path(menus, {"Edit", "Trim Clip", item}, false);
  // Items that open a window (a window template of the fixture).
  child(child(menus, "File").items, "Save Session Copy In...").opens = "Save Copy In...";
  fixed_menu("Help", {"Pro Tools Help"});
  return menus;
}

}  // namespace

const MenuBarBlueprint& protools_menu_bar() {
  static const MenuBarBlueprint menus = make_protools_menu_bar();
  return menus;
}

json protools_popups() {
  json popups = json::object();
  for (const auto& list : protools::menus::menus::popup_lists) {
    popups[std::string(list.name)] = {{"open", "delay"}, {"delay_ms", popup_delay_ms}, {"items", list.name}};
  }
  return popups;
}

json protools_popup_items(std::string_view list) {
  json items = json::array();
  const auto* popup = protools::menus::menus::popup_list(list);
  if (popup == nullptr) return items;
  // The Clip List filter's items are check items.
  const bool toggles = list == "clip_filter";
  for (const auto& path : popup->paths) add_path(items, path, toggles);
  return items;
}

}  // namespace zimbrel::sim
