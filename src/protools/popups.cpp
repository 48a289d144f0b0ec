/*
 * Chooses items in popup menus through the accessibility bridge. choose turns a list's item index
 * into its title path and hands it to openMenu, which finds the per-track match. run_popup does
 * the same for any target application, with a path and time-out given by the caller.
 */
#include "protools/popups.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "macos/app_bundle.hpp"
#include "macos/menu_bar.hpp"
#include "macos/popup.hpp"
#include "protools/bring_forward.hpp"
#include "protools/title_views.hpp"
#include "protools/track_list.hpp"

namespace zimbrel::protools::menus::menus {

void openMenu(bool per_track, const char* id, std::span<const std::string_view> path, ItemState state) {
  bring_forward(pro_tools);
  std::string match;
  if (per_track) {
    // The first selected track that has a name; none (or no list) leaves the match empty.
    if (auto list = tracks::read()) {
      auto named = std::find_if(list->begin(), list->end(), [](const auto& t) { return t.selected && t.name; });
      // The name can be moved out because the track list is not used again after this block.
      if (named != list->end()) match = std::move(*named->name);
    }
  }
  (void)macos::ax_popup_select_by_id(pro_tools, id, match, path.first(std::min<std::size_t>(path.size(), 2)),
                                     static_cast<int>(state), popup_timeout_ms);
}

void choose(const PopupList& list, std::size_t item, ItemState state) {
  openMenu(list.per_track, list.id, TitleViews(list.paths[item]).span(), state);
}

Status run_popup(const Popup& command) {
  const char* bundle = macos::actions::bundle_id(command.target);
  bring_forward(bundle);
  std::vector<std::string_view> path;
  // Titles beyond macos::max_path_titles are dropped; the views in path point into command.path
  // for the length of the call.
  const std::size_t n = std::min(command.path.size(), macos::max_path_titles);
  path.reserve(n);
  for (std::size_t i = 0; i < n; ++i) path.emplace_back(command.path[i]);
  (void)macos::ax_popup_select_by_id(bundle, command.id, {}, path, static_cast<int>(command.state), command.timeout_ms);
  return {};
}

}  // namespace zimbrel::protools::menus::menus
