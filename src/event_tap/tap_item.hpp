#pragma once
// Running the item a multi-tap sequence chose: a command, or an AudioSuite plug-in of Pro Tools
// to bring up (its window raised, else opened through the menu bar) and optionally analyse,
// render and close.
#include <memory_resource>

#include "base/error.hpp"
#include "vocab/event_tap/multitap.hpp"

namespace zimbrel::event_tap::multitap {

// Runs `item` on the caller's thread (the resolver's):
// - with a `command`, that command through the interpreter (its result is returned; nothing
//   else of the item is used);
// - otherwise the AudioSuite plug-in it names (`open_plugin`).
Status call(const TapItem& item, std::pmr::memory_resource& allocator);

}  // namespace zimbrel::event_tap::multitap
