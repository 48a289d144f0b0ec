/*
 * Carries out one Toggle and returns only scripting-service failures. The edit mode and edit tool
 * toggles read the current setting, then set its counterpart. The Soundminer and Reaper toggles
 * move the focus away from Pro Tools when it is frontmost, and back to it otherwise. The Old/New
 * toggle focuses Matchbox and presses one of its menu items. Results of focusing, key presses and
 * menu presses are dropped, so those steps never fail the command.
 */
#include "protools/toggle.hpp"

#include <array>
#include <string_view>

#include "macos/app.hpp"
#include "macos/app_bundle.hpp"
#include "macos/input.hpp"
#include "macos/menu_bar.hpp"
#include "platform/modifier_flags.hpp"
#include "protools/bring_forward.hpp"
#include "ptsl/operations.hpp"

namespace zimbrel::protools::protools {

namespace {

using macos::actions::App;
using macos::actions::bundle_id;

using event_tap::keys::Code;
using event_tap::keys::code_value;

// The hyper set without shift: command, option and control together.
constexpr std::uint64_t hyper_less_shift = platform::flag_command | platform::flag_option | platform::flag_control;

bool pro_tools_in_front() { return std::string_view(macos::get_frontmost_bundle_id()) == pro_tools; }

void focus(App app) { (void)macos::focus_or_launch_app(bundle_id(app), false); }

Status edit_mode() {
  auto reply = ptsl::get_edit_mode();
  if (!reply) return std::unexpected<Error>(reply.error());
  // A reply without a current setting changes nothing and still counts as success.
  if (!reply->current_setting) return {};
  // Only GridAbsolute goes to Slip; Slip or any other mode goes to GridAbsolute.
  const auto next =
      *reply->current_setting == ptsl::EMode::GridAbsolute ? ptsl::EMode::Slip : ptsl::EMode::GridAbsolute;
  return ptsl::set_edit_mode({.edit_mode = next});
}

// The tool `from` becomes `to`; any other becomes `from`.
Status edit_tool(ptsl::ETool from, ptsl::ETool to) {
  auto reply = ptsl::get_edit_tool();
  if (!reply) return std::unexpected<Error>(reply.error());
  if (!reply->current_setting) return {};
  return ptsl::set_edit_tool({.edit_tool = *reply->current_setting == from ? to : from});
}

}  // namespace

Status toggle(Toggle which) {
  switch (which) {
    case Toggle::EditMode: return edit_mode();
    // Selector becomes TrimStandard; TrimStandard or any other tool, for example a grabber,
    // becomes Selector.
    case Toggle::EditTool: return edit_tool(ptsl::ETool::Selector, ptsl::ETool::TrimStandard);
    case Toggle::Grabber: return edit_tool(ptsl::ETool::GrabberTime, ptsl::ETool::GrabberObject);
    case Toggle::Soundminer:
      // From Pro Tools this goes to Soundminer; from any other frontmost application it returns to
      // Pro Tools.
      if (pro_tools_in_front()) {
        focus(App::Soundminer);
      } else {
        focus(App::Protools);
      }
      return {};
    case Toggle::Reaper:
      if (pro_tools_in_front()) {
        focus(App::Reaper);
        // The key press goes to Reaper in both directions, with right bracket after leaving Pro
        // Tools and quote after returning to it.
        macos::actions::keypress(code_value(Code::right_bracket), hyper_less_shift, App::Reaper, true);
      } else {
        focus(App::Protools);
        macos::actions::keypress(code_value(Code::quote), hyper_less_shift, App::Reaper, true);
      }
      return {};
    case Toggle::NewOld: {
      focus(App::Matchbox);
      constexpr std::array<std::string_view, 2> path = {"Reconform", "Jump DAW between Old / New"};
      (void)macos::click_menu_item_for_app(bundle_id(App::Matchbox), path);
      return {};
    }
  }
  // Reached only for a value outside the enumerators, which is treated as success with nothing
  // done.
  return {};
}

}  // namespace zimbrel::protools::protools
