#include "sim/protools_fixture.hpp"

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "base/never_destroyed.hpp"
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

constexpr bool same(const char* a, const char* b) {
  for (; *a != '\0' && *a == *b; ++a, ++b) {
  }
  return *a == *b;
}

// Menus whose items are check items (pressing flips the mark).
constexpr bool toggling_menu(const char* menu) { return same(menu, "View") || same(menu, "Options"); }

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

// The built-in menu bar, told to a builder: `menu` adds a menu of plain items, `path` one title
// path (its first title the menu's), `plugin` an AudioSuite plug-in that opens its window, and
// `opens` makes the item at a path open a window template. It is told to the blueprint at run
// time, and to a counter at compile time, so that a machine knows how many elements the menus
// become before it makes them.
template <class Bar>
constexpr void describe_protools_menu_bar(Bar& bar) {
  bar.menu("Apple", {"About This Mac"});
  bar.menu("Pro Tools", {"About Pro Tools", "Quit Pro Tools"});
#define X(member, menu, ...) bar.path({menu, __VA_ARGS__}, toggling_menu(menu));
#include "vocab/protools/menus/menubar_clip.def"
#include "vocab/protools/menus/menubar_edit.def"
#include "vocab/protools/menus/menubar_event.def"
#include "vocab/protools/menus/menubar_file.def"
#include "vocab/protools/menus/menubar_track.def"
#include "vocab/protools/menus/menubar_view.def"
#undef X
  for (auto [category, plugin] : audiosuite_plugins) bar.plugin(category, plugin);
#define X(member, menu, ...) bar.path({menu, __VA_ARGS__}, toggling_menu(menu));
#include "vocab/protools/menus/menubar_options.def"
#include "vocab/protools/menus/menubar_setup.def"
#include "vocab/protools/menus/menubar_window.def"
#undef X
  // The clip trims as the edit commands name their submenu ("Trim Clip"), beside "Trim".
  for (const char* item : {"To Selection", "To Fill Selection", "Start to Fill Selection", "End to Fill Selection"})
    bar.path({"Edit", "Trim Clip", item}, false);
  bar.opens({"File", "Save Session Copy In..."}, "Save Copy In...");
  bar.menu("Help", {"Pro Tools Help"});
}

class BlueprintBar {
 public:
  MenuBarBlueprint menus;

  void menu(const char* title, std::initializer_list<const char*> items) {
    MenuItemBlueprint& m = child(menus, title);
    m.submenu = true;
    for (const char* item : items) child(m.items, item);
  }
  MenuItemBlueprint& path(std::initializer_list<const char*> titles, bool toggles) {
    std::vector<MenuItemBlueprint>* list = &menus;
    MenuItemBlueprint* item = nullptr;
    std::size_t i = 0;
    for (const char* t : titles) {
      item = &child(*list, t);
      if (++i == titles.size()) break;
      item->submenu = true;
      list = &item->items;
    }
    if (toggles) item->toggles = true;
    return *item;
  }
  void plugin(const char* category, const char* plugin) {
    path({"AudioSuite", category, plugin}, false).opens = plugin_window(plugin);
  }
  void opens(std::initializer_list<const char*> titles, const char* window) { path(titles, false).opens = window; }

 private:
  // Finds or adds the item titled `title` in a menu's item list.
  static MenuItemBlueprint& child(std::vector<MenuItemBlueprint>& items, std::string_view title) {
    for (auto& item : items) {
      if (item.title == title) return item;
    }
    items.push_back({.title = std::string(title)});
    return items.back();
  }
};

// Counts the elements the menus become below their menu bar: for each menu its menu-bar item
// and its menu, for each item its element and, when it has items, its submenu.
class ElementCounter {
 public:
  constexpr void menu(const char* title, std::initializer_list<const char*> items) {
    const std::size_t m = child(0, title);
    for (const char* item : items) child(m, item);
  }
  constexpr void path(std::initializer_list<const char*> titles, bool) {
    std::size_t at = 0;
    for (const char* t : titles) at = child(at, t);
  }
  constexpr void plugin(const char* category, const char* plugin) { path({"AudioSuite", category, plugin}, false); }
  constexpr void opens(std::initializer_list<const char*> titles, const char*) { path(titles, false); }

  constexpr std::size_t elements() const {
    std::size_t n = 0;
    for (std::size_t i = 1; i < items_.size(); ++i) n += items_[i].parent == 0 || items_[i].first_child != 0 ? 2 : 1;
    return n;
  }

 private:
  // The menus as a tree of titles; the first entry is the bar, and 0 links to nothing.
  struct Item {
    const char* title = "";
    std::size_t parent = 0;
    std::size_t first_child = 0;
    std::size_t next_sibling = 0;
  };
  std::vector<Item> items_{Item{}};

  constexpr std::size_t child(std::size_t parent, const char* title) {
    for (std::size_t i = items_[parent].first_child; i != 0; i = items_[i].next_sibling) {
      if (same(items_[i].title, title)) return i;
    }
    items_.push_back({title, parent, 0, items_[parent].first_child});
    items_[parent].first_child = items_.size() - 1;
    return items_.size() - 1;
  }
};

constexpr std::size_t menu_bar_elements = [] {
  ElementCounter counter;
  describe_protools_menu_bar(counter);
  return counter.elements();
}();

}  // namespace

const MenuBarBlueprint& protools_menu_bar() {
  static base::NeverDestroyed<MenuBarBlueprint> menus([] {
    BlueprintBar bar;
    describe_protools_menu_bar(bar);
    return std::move(bar.menus);
  }());
  return *menus;
}

std::size_t protools_menu_bar_elements() { return menu_bar_elements; }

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
