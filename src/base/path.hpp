#pragma once
#include <initializer_list>
#include <string>
#include <string_view>

namespace zimbrel::base {

// Joins path components with a single "/": a separator already present at the join point
// is not doubled, and an empty component is skipped.
std::string join_path(std::initializer_list<std::string_view> parts);

}  // namespace zimbrel::base
