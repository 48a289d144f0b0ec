#pragma once
// Waiting on another application: for it to come to the front, for a window, for a dialog to
// go away, for an element to disappear. Each wait runs passes with a sleep of 10 ms after each
// and a counter that grows by its step after each sleep; it gives up (false) once the counter
// has reached the time-out, and returns false at once for a time-out of 0 or less or when the
// application does not run. They block the calling thread; never call them on the main thread.
#include <cstdint>
#include <string_view>

namespace zimbrel::macos {

// True on the first pass where the application is frontmost. Step 10.
bool waitForFocus(std::string_view bundle_id, std::int32_t timeout_ms);

// True on the first pass that finds a window whose title holds `text` (an empty text is in no
// title). Step 50.
bool waitForWindow(std::string_view bundle_id, std::string_view text, std::int32_t timeout);

// True on a pass without a dialog (or without a readable window list) right after a pass that
// saw one. Step 50.
bool waitForDialogToClose(std::string_view bundle_id, std::int32_t timeout);

// True on a pass that does not find, among the direct children of the windows, an element
// whose description holds `text`, when the pass before found it or the counter has reached
// 200 (an element that never shows up counts as gone then). Step 50.
bool waitForElementToClose(std::string_view bundle_id, std::string_view text, std::int32_t timeout);

}  // namespace zimbrel::macos
