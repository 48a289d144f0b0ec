#pragma once
// The Pro Tools menu branch: menu-bar items, popup lists, `popup` and the inspection commands.
#include "base/error.hpp"
#include "vocab/protools/menus/menus.hpp"

namespace zimbrel::protools::menus::menus {

// Carries out one menu command on the caller's thread. None of them fails.
Status run(const Commands& command);

}  // namespace zimbrel::protools::menus::menus
