#pragma once
// The title of the frontmost application's focused window.
#include <string>

namespace zimbrel::macos {

// The focused window's title in the frontmost application; "" when any link of that chain is
// missing or the title would not fit the buffer `get_frontmost_window_title` hands out.
std::string frontmost_window_title();

// The same as NUL-terminated UTF-8. Each thread has its own buffer: the text stays valid until
// the calling thread's next call, whatever other threads do.
const char* get_frontmost_window_title();

}  // namespace zimbrel::macos
