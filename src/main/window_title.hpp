#pragma once
// What the matcher needs of the accessibility bridge: the focused window's title. Declared here
// until the bridge's own header provides it; the bridge defines it.
namespace zimbrel::macos {

// NUL-terminated UTF-8 title of the frontmost application's focused window, or "" when there
// is none (no frontmost application, no focused window, no title, or a title of more than 255
// bytes). The text stays valid until the calling thread's next call.
const char* get_frontmost_window_title();

}  // namespace zimbrel::macos
