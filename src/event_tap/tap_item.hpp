#pragma once
// Carrying out the item a multi-tap sequence landed on. It is either a command, or a Pro Tools
// AudioSuite plug-in to bring up (raise its window, or open it from the menu bar when it has
// none) and then, if asked, analyse, render and close.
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
