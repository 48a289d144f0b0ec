#pragma once
// Popup menus opened from controls found by identifier: open the trigger's menu, walk it by
// item titles and act on the last item by a mode, and leave no menu open.
#include <optional>
#include <span>
#include <string_view>

#include "platform/platform.hpp"

namespace zimbrel::macos {

// What to do with the last item of a path.
enum class PressMode : int {
  press = 0,     // press it
  when_off = 1,  // press it only when it is not checked
  when_on = 2,   // press it only when it is checked
};

// Opens the trigger's menu. Showing a menu blocks until the menu closes, so AXShowMenu runs on
// a background queue (the trigger given a short messaging time-out first) while this thread
// polls for the popup; a popup slow to appear gets the trigger clicked once at its centre, the
// pointer put back after. A time-out below 1 ms takes the default. Returns the open popup, or
// nothing once the time-out has passed.
std::optional<platform::Element> ax_copy_open_popup_for_trigger(platform::Element app, platform::Element trigger,
                                                                int timeout_ms);

// Walks the menu from `path[index]`: each title names an item (titles compared after
// normalisation), whose submenu is opened when needed and given a moment to appear; the last
// one is acted on by `mode` (any other value presses). When an item fails, a later one of the
// same title is tried. True when the last title was found, pressed or not.
bool ax_popup_press_path(platform::Element menu, std::span<const std::string_view> path, std::size_t index, int mode);

// Opens the popup of the control of application `bundle_id` with identifier `id` (and current
// value `match`, when not empty), walks `path` and acts on its last item by `mode`, then makes
// sure no popup is left open. True when the last title was found; false at once for an empty
// identifier or path. A missing trigger, a popup
// that does not open and a path that is not there are written to standard error.
bool ax_popup_select_by_id(std::string_view bundle_id, std::string_view id, std::string_view match,
                           std::span<const std::string_view> path, int mode, int timeout_ms);

}  // namespace zimbrel::macos
