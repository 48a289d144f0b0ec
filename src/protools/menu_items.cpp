/*
 * Presses Pro Tools menu-bar items: run brings the application forward and turns the command's
 * item into its title path through TitleViews. press reads the check mark first unless the state
 * is toggle.
 */
#include "protools/menu_items.hpp"

#include <variant>

#include "macos/menu_bar.hpp"
#include "protools/bring_forward.hpp"
#include "protools/title_views.hpp"

namespace zimbrel::protools::menus::menubar {

void press(std::span<const std::string_view> path, menus::ItemState state) {
  if (state != menus::ItemState::toggle) {
    const bool checked = macos::menu_item_checked_for_app(pro_tools, path);
    if (checked == (state == menus::ItemState::on)) return;
  }
  (void)macos::click_menu_item_for_app(pro_tools, path);
}

Status run(const Commands& command) {
  bring_forward(pro_tools);
  std::visit([](const auto& c) { press(TitleViews(c.item).span(), c.state); }, command.value);
  return {};
}

}  // namespace zimbrel::protools::menus::menubar
