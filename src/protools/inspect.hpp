#pragma once
// Inspection commands: what the accessibility interface sees of an application, written to
// standard error for a person building bindings. Each one always succeeds.
#include "base/error.hpp"
#include "vocab/protools/menus/menus.hpp"

namespace zimbrel::protools::menus::menus {

// The target brought forward, then its element tree (after the delay, inside the dump).
Status dump(const Dump& command);
// Pro Tools brought forward (always), then the items of the popup of `id`.
Status dump_popup(const DumpPopup& command);
// Pro Tools brought forward, then one line per popup-list control: found or not.
Status verify();
// The target brought forward, then the element carrying `id`.
Status find(const Find& command);
// The element under the pointer.
Status probe();

}  // namespace zimbrel::protools::menus::menus
