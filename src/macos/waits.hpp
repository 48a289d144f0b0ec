#pragma once
// Waiting on another application: for it to come to the front, for a window, for a dialog to
// go away, for an element to disappear. A wait looks in passes with a short sleep between them
// and charges every pass a fixed step against its time-out, so the time-out is a budget in the
// wait's own units: where the step is larger than the sleep, it runs out sooner than that many
// milliseconds. A wait gives up with false when the budget is spent, and at once for a
// time-out of 0 or less or when the application does not run. They block the calling thread;
// never call them on the main thread.
#include <cstdint>
#include <string_view>

namespace zimbrel::macos {

// True on the first pass where the application is frontmost. Charges about the time slept.
bool waitForFocus(std::string_view bundle_id, std::int32_t timeout_ms);

// True on the first pass that finds a window whose title holds `text` (an empty text is in no
// title). Charges more than the time slept, as do the two waits below.
bool waitForWindow(std::string_view bundle_id, std::string_view text, std::int32_t timeout);

// True on a pass without a dialog (or without a readable window list) right after a pass that
// saw one.
bool waitForDialogToClose(std::string_view bundle_id, std::int32_t timeout);

// True on a pass that does not find, among the direct children of the windows, an element
// whose description holds `text`, when the pass before found it or a few passes have gone by
// (an element that never shows up counts as gone then).
bool waitForElementToClose(std::string_view bundle_id, std::string_view text, std::int32_t timeout);

}  // namespace zimbrel::macos
