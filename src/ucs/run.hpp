#pragma once
// The `ucs` branch of the interpreter: the UCS category browser.
#include "base/error.hpp"
#include "vocab/ucs/ucs.hpp"

namespace zimbrel::ucs::ucs {

// Opens the UCS category browser. Not built yet: Unsupported.
Status run(const Command& command);

}  // namespace zimbrel::ucs::ucs
