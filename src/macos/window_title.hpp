#pragma once
// The title of the frontmost application's focused window.
#include <string>

namespace zimbrel::macos {

// Title of the frontmost application's focused window, or "" when there is none (no frontmost
// application, no element, no focused window, no title, or a title of more than 255 bytes).
std::string frontmost_window_title();

// The same as NUL-terminated UTF-8. Each thread has its own buffer: the text stays valid until
// the calling thread's next call, whatever other threads do.
const char* get_frontmost_window_title();

}  // namespace zimbrel::macos
