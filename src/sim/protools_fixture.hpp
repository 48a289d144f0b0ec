#pragma once
// The Pro Tools parts of the simulated machine, built from the vocabulary's own tables: the
// menu bar (every menu-bar item of the title-path tables) and the items of the popup lists.
// The fixture asks for them with "menu_bar": "protools" and "items": "<list>".
#include <nlohmann/json.hpp>

#include <string_view>

namespace zimbrel::sim {

// The menu bar as fixture JSON: [{"title": menu, "items": [{"title": ..., "items": [...]}]}].
nlohmann::json protools_menu_bar();

// A popup list's items as fixture JSON: "track_list", "group_list", "clip_list",
// "clip_filter", "track_name", "time_value"; an unknown name gives an empty list.
nlohmann::json protools_popup_items(std::string_view list);

}  // namespace zimbrel::sim
