#pragma once
// The Pro Tools parts of the simulated machine, built from the vocabulary's own tables: the
// menu bar (every menu-bar item of the title-path tables, and the AudioSuite menu with the
// plug-ins a sound editor has installed) and the popup lists with their items.
// The fixture asks for them with "menu_bar": "protools" and "items": "<list>".
#include <nlohmann/json.hpp>

#include <cstddef>
#include <string_view>

#include "sim/menu_blueprint.hpp"

namespace zimbrel::sim {

// The menu bar, made at its first use and shared from then on.
const MenuBarBlueprint& protools_menu_bar();
// How many elements that menu bar becomes below the bar itself, known without making it.
std::size_t protools_menu_bar_elements();

// The AudioSuite plug-in windows ("Audio Suite: <name>": Preview Processing, Analyze, and
// Render, which opens the "Processing" dialog that closes by itself) and that dialog, as fixture
// window templates: {"<title>": ELEMENT}. A machine whose Pro Tools has the built-in menu bar
// gets those its fixture does not give.
nlohmann::json protools_window_templates();

// The popup of every popup list of the vocabulary, named by the list's tag, as fixture JSON:
// {"<tag>": POPUP}. A machine whose Pro Tools has the built-in menu bar gets those its fixture
// does not give.
nlohmann::json protools_popups();

// A popup list's items as fixture JSON, by the list's tag ("track_list", "nudge_value", ...);
// an unknown name gives an empty list.
nlohmann::json protools_popup_items(std::string_view list);

}  // namespace zimbrel::sim
