#pragma once
#include <string_view>

namespace zimbrel::app {

// The daemon's start-up on the main thread, in its fixed order, ending in the application
// run loop. Returns the process exit status: 1 after a start-up error, 0 otherwise (a key
// tap that cannot be created, or a run loop that returned). The platform must be installed.
int start(std::string_view version);

}  // namespace zimbrel::app
