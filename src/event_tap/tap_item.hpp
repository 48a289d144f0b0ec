#pragma once
// Running the item a multi-tap sequence chose: a command, or an AudioSuite plug-in of Pro Tools
// to bring up (its window raised, else opened through the menu bar) and optionally analyse,
// render and close.
#include <memory_resource>
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "vocab/event_tap/multitap.hpp"

namespace zimbrel::event_tap::multitap {

// The plug-in window's title: "Audio Suite: " and the name; OutOfMemory when it cannot be made.
std::expected<std::string, Error> window(std::string_view name);

// Runs `item` on the caller's thread (the resolver's):
// - with a `command`, that command through the interpreter (its result is returned; nothing
//   else of the item is used);
// - otherwise the plug-in `name`: Pro Tools' window titled "Audio Suite: <name>" is raised
//   when one is open, else the menu-bar item `root_menu` > `parent_menu` (when set) > `name` is
//   pressed; then up to 5 s for the window (none: success, nothing more), "Analyze" when
//   `analyze`, "Render" and a wait of 250 ms for the processing dialog to close when `render`,
//   and the window closed when `close`. Without a name (or with an empty one) there is
//   nothing to open: MissingField.
Status call(const TapItem& item, std::pmr::memory_resource& allocator);

}  // namespace zimbrel::event_tap::multitap
