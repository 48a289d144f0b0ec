#include "soundminer/daw.hpp"

#include <array>

#include "base/log.hpp"
#include "macos/menu_bar.hpp"

namespace zimbrel::soundminer::soundminer {

std::string_view daw_title(macos::actions::App daw) {
  using A = macos::actions::App;
  switch (daw) {
    case A::Protools: return "Pro Tools";
    case A::Reaper: return "Soundminer Reaper Extension";
    case A::Soundminer: return "Soundminer";
    case A::Rx: return "iZotope RX 11";
    case A::Sorvane: return "Sorvane";
    case A::Matchbox: return "Matchbox";
    case A::Envy: return "Envy";
    case A::Spectralayers: return "SpectraLayers";
    case A::None: return "    No DAW    ";
  }
  return "";
}

void select_daw(const SelectDaw& select) {
  const std::array<std::string_view, 2> path{"DAW", daw_title(select.daw)};
  const bool pressed = macos::click_menu_item(path);
  log::write(pressed ? "Success: true" : "Success: false");
}

}  // namespace zimbrel::soundminer::soundminer
