#pragma once
// AudioSuite plug-in items of a multi-tap binding (items without a command): the plug-in's
// window raised or opened from Pro Tools' menu bar, then analysed, rendered and closed as the
// item says.
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "vocab/event_tap/multitap.hpp"

namespace zimbrel::event_tap::multitap {

// The plug-in window's title: "Audio Suite: " and the name.
std::string window(std::string_view name);

// Raises the item's window, or presses `root_menu` > `parent_menu` > `name` and waits up to
// 5 s for it (success without more when it does not open); then "Analyze", "Render" (and a
// wait of up to 250 ms for the processing dialog to close) and the close button, each when set.
// InvalidArgument for an item without a name.
Status open_plugin(const TapItem& item);

}  // namespace zimbrel::event_tap::multitap
