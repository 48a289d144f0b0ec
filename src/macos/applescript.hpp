#pragma once
// Running AppleScript text.
#include <string_view>

#include "base/error.hpp"

namespace zimbrel::macos {

// Compiles and runs the source (UTF-8); compile and run errors are dropped without a word. A
// text holding a NUL byte is refused with InvalidArgument and nothing runs: the script would
// otherwise end at the NUL and run only what comes before it.
Status run_applescript(std::string_view source);

}  // namespace zimbrel::macos
