/*
 * Chooses Soundminer's DAW by clicking "DAW" > the DAW's name in a menu bar, then logs whether the
 * click landed.
 */
#include "soundminer/daw.hpp"

#include <array>

#include "base/log.hpp"
#include "macos/menu_bar.hpp"

namespace zimbrel::soundminer::soundminer {

void select_daw(const SelectDaw& select) {
  const std::array<std::string_view, 2> path{"DAW", macos::actions::app_name(select.daw)};
  const bool pressed = macos::click_menu_item(path);
  log::write(pressed ? "Success: true\n" : "Success: false\n");
}

}  // namespace zimbrel::soundminer::soundminer
