#pragma once
// The Finder-like order of the windows' column sorts: case-insensitive, digit runs compared
// by their value ("f2" before "f10").
#include <string>
#include <string_view>

namespace zimbrel::windows {

// A key whose byte order is that order: compare two keys as strings.
std::string standard_sort_key(std::string_view text);

}  // namespace zimbrel::windows
