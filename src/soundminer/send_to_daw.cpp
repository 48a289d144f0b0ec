/*
 * Drives Soundminer's transfer of a sound into a DAW in a fixed order: focus, wait for the window,
 * send each switch that is set as an SNDM event, choose the DAW from the menu, optionally widen
 * the Pro Tools selection, then press the Transfer item. Menu presses go through press, which
 * discards whether the click worked, so only the events, the marker search and the selection can
 * fail the command.
 */
#include "soundminer/send_to_daw.hpp"

#include <array>
#include <optional>
#include <string_view>

#include "macos/app.hpp"
#include "macos/menu_bar.hpp"
#include "macos/waits.hpp"
#include "protools/markers.hpp"
#include "protools/selection.hpp"
#include "soundminer/daw.hpp"
#include "soundminer/event.hpp"
#include "soundminer/version.hpp"

namespace zimbrel::soundminer::soundminer {

namespace {

void press(const char* bundle_id, std::string_view menu, std::string_view item) {
  const std::array<std::string_view, 2> path{menu, item};
  (void)macos::click_menu_item_for_app(bundle_id, path);
}

// The selection between the "BG" markers around it, rounded to whole frames (halves away
// from zero) and one frame wider on each side.
Status widen_selection() {
  using protools::markers::Goto;
  if (auto moved = protools::markers::execute(Goto{Goto::Direction::Between, "BG", false}); !moved) return moved;
  auto selection = protools::timecode::Selection::get();
  if (!selection) return fail(selection.error());
  if (auto st = selection->widen(true, 1); !st) return st;
  return selection->set();
}

}  // namespace

Status send_to_daw(const SendToDaw& send) {
  if (send.launch && send.daw) (void)macos::actions::focus_app(*send.daw, true);
  const Version sm = installed_version();
  (void)macos::focus_or_launch_app(sm.bundle_id, true);
  constexpr int window_wait = 5000;  // a budget of macos/waits.hpp, not milliseconds
  if (!macos::waitForWindow(sm.bundle_id, "Soundminer", window_wait)) return {};

  // Each entry pairs an event id with a pointer into send; an unset switch is skipped, and a set
  // one sends its bool as the event's parameter.
  const std::array<std::pair<const char*, const std::optional<bool>*>, 3> switches{{
      {"refo", &send.reference_original},
      {"orig", &send.original_sample_rate},
      {"sprn", &send.spot_as_region},
  }};
  for (const auto& [id, value] : switches) {
    if (!value->has_value()) continue;
    if (auto st = execute(Event{id, **value}); !st) return st;
  }
  if (send.daw) press(sm.bundle_id, "DAW", macos::actions::app_name(*send.daw));
  if (send.selection) {
    if (auto st = widen_selection(); !st) return st;
  }
  press(sm.bundle_id, "Transfer", send.command);
  return {};
}

}  // namespace zimbrel::soundminer::soundminer
