#pragma once
// The UCS category list compiled into the program ("_categorylist.csv"), byte for byte.
#include <string_view>

namespace zimbrel::ucs::ucs {

// The whole text of the compiled-in list; it lives as long as the program.
std::string_view category_list();

}  // namespace zimbrel::ucs::ucs
