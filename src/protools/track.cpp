/*
 * Runs the Pro Tools track commands over the session's track list. Each command reads a fresh list
 * with tracks::read and acts on what it sees. run dispatches the command's variant through
 * Branches to solo or minimize. Both commands group tracks into batched requests, solo by name and
 * height by id, and return at the first request that fails, so any earlier batch stays applied.
 */
#include "protools/track.hpp"

#include <array>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "macos/input.hpp"
#include "macos/menu_bar.hpp"
#include "platform/modifier_flags.hpp"
#include "protools/bring_forward.hpp"
#include "protools/track_list.hpp"
#include "ptsl/operations.hpp"

namespace zimbrel::protools::track {

namespace {

Status set_solo(std::vector<std::string> names, bool enabled) {
  return ptsl::set_track_solo(ptsl::TrackSoloRequest{.track_names = std::move(names), .enabled = enabled});
}

// The height reply is only checked; its contents are dropped.
Status set_height(std::vector<std::string> ids, ptsl::THeight height) {
  auto r = ptsl::set_track_height(ptsl::TrackHeightRequest{.track_ids = std::move(ids), .height = height});
  if (!r) return std::unexpected<Error>(r.error());
  return {};
}

// Visitor for std::visit, with one overload for each alternative of the command's variant.
struct Branches {
  Status operator()(Solo s) const { return solo(s); }
  Status operator()(Minimize m) const { return minimize(m); }
};

}  // namespace

Status solo(Solo which) {
  constexpr std::array<std::string_view, 2> link{"Options", "Link Track and Edit Selection"};
  // The item is clicked only when it is unchecked, so running the command again never switches the
  // link off. The click's result is ignored.
  if (!macos::menu_item_checked_for_app(pro_tools, link)) macos::click_menu_item_for_app(pro_tools, link);

  auto list = tracks::read();
  if (!list) return std::unexpected<Error>(list.error());
  // Clear unsolos every named track, soloed or not, in a single request. A list with no names
  // sends nothing.
  if (which == Solo::Clear) {
    std::vector<std::string> all;
    for (auto& t : *list)
      if (t.name) all.push_back(std::move(*t.name));
    if (all.empty()) return {};
    return set_solo(std::move(all), false);
  }
  std::vector<std::string> to_solo, to_unsolo;
  for (auto& t : *list) {
    // Tracks are addressed by name, so a track without one cannot be soloed and is skipped.
    if (!t.name) continue;
    // For example, with A selected and unsoloed, B unselected and soloed, and C selected and
    // soloed, to_solo is {A}, to_unsolo is {B}, and C is left alone.
    if (t.selected && !t.soloed) to_solo.push_back(std::move(*t.name));
    if (!t.selected && t.soloed) to_unsolo.push_back(std::move(*t.name));
  }
  // Soloing comes first. If it fails, the unsolo request is never sent.
  if (!to_solo.empty())
    if (auto st = set_solo(std::move(to_solo), true); !st) return st;
  if (!to_unsolo.empty()) return set_solo(std::move(to_unsolo), false);
  return {};
}

Status minimize(Minimize which) {
  auto list = tracks::read();
  if (!list) return std::unexpected<Error>(list.error());
  std::vector<std::string> others, folders;
  for (auto& t : *list) {
    // Tracks without an id cannot be addressed, and hidden tracks are never resized.
    if (!t.id || t.hidden) continue;
    if (which == Minimize::Selected && !t.selected) continue;
    // A track whose height text already ends with its smallest size is skipped, which avoids a
    // request that changes nothing.
    const std::string_view smallest = t.folder ? "Mini" : "Micro";
    if (t.height && t.height->ends_with(smallest)) continue;
    (t.folder ? folders : others).push_back(std::move(*t.id));
  }
  if (!others.empty())
    if (auto st = set_height(std::move(others), ptsl::THeight::Micro); !st) return st;
  if (!folders.empty())
    if (auto st = set_height(std::move(folders), ptsl::THeight::Mini); !st) return st;
  constexpr std::uint64_t command_option_control =
      platform::flag_command | platform::flag_option | platform::flag_control;
  // The key is pressed even when no heights changed. It is skipped only when a height request
  // fails.
  macos::actions::keypress(event_tap::keys::code_value(event_tap::keys::Code::minus), command_option_control,
                           macos::actions::App::Protools, true);
  return {};
}

Status run(const protools::Track& command) { return std::visit(Branches{}, command.value); }

}  // namespace zimbrel::protools::track
