#pragma once
// The `ucs` branch of the interpreter: the UCS category browser.
#include "base/error.hpp"
#include "vocab/ucs/ucs.hpp"

namespace zimbrel::ucs::ucs {

// Opens (or resets) the UCS category browser on the command's language with its switches.
// The window is shown on the main queue; the command succeeds at once.
Status run(const Command& command);

}  // namespace zimbrel::ucs::ucs
