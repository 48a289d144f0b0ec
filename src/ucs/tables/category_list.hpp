#pragma once
// The UCS category list compiled into the program ("_categorylist.csv"), parsed by the build.
#include "ucs/list/compiled.hpp"

namespace zimbrel::ucs::ucs {

// The compiled-in list; it lives as long as the program. Defined by the source the build
// generates from the list.
const CompiledList& category_list();

}  // namespace zimbrel::ucs::ucs
