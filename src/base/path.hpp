#pragma once
#include <initializer_list>
#include <string>
#include <string_view>

namespace zimbrel::base {

// Glues the pieces together with "/" between them, never two of them at a seam; an empty
// piece adds nothing.
std::string join_path(std::initializer_list<std::string_view> parts);

}  // namespace zimbrel::base
