#pragma once
// The built-in machine: a working sound editor's desktop.
#include <string_view>

namespace zimbrel::sim {

// The default fixture's JSON text.
std::string_view default_fixture();

}  // namespace zimbrel::sim
