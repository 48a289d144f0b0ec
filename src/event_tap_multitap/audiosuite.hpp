#pragma once
// AudioSuite plug-ins of Pro Tools as a multi-tap item names them (an item without a command):
// the plug-in's window raised or opened from Pro Tools' menu bar, then analysed, rendered and
// closed as the item says. The plugin commands open their bridge plug-ins the same way.
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "vocab/event_tap/multitap.hpp"

namespace zimbrel::event_tap::multitap {

// The plug-in window's title: "Audio Suite: " and the name.
std::string window(std::string_view name);

// Pro Tools' window titled "Audio Suite: <name>" is raised when one is open, else the menu-bar
// item `root_menu` > `parent_menu` (when set) > `name` is pressed; then a short wait for the
// window (none: success, nothing more), "Analyze" when `analyze`, "Render" and a brief wait for
// the processing dialog to close when `render`, and the window closed when `close`. Without a name
// (or with an empty one, a title every plug-in window holds) there is nothing to open:
// MissingField.
Status open_plugin(const TapItem& item);

}  // namespace zimbrel::event_tap::multitap
