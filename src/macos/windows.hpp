#pragma once
// Working another application's windows: its buttons and check boxes by title, and raising or
// closing a window. Only the first running instance of the bundle identifier is touched; when
// none runs, nothing happens. Window titles are compared for equality, except by
// `focusWindow`, which looks for the text inside them (an empty text is in no title).
#include <optional>
#include <string_view>

#include "platform/platform.hpp"

namespace zimbrel::macos {

// Presses the button titled `button` in the window titled `window` (the first such window
// only; "" names the application's first window), searching the window depth first. Writes
// each button it passes, each window it passes and the outcome to standard error.
void pressButton(std::string_view bundle_id, std::string_view window, std::string_view button);

// Searches `element` depth first (an element before its children, buttons searched into) for
// the button titled `button` and presses it; writes each button it passes. True when pressed.
bool findAndPressButton(platform::Element element, std::string_view button);

// In the first window titled `window`, presses the check box titled `checkbox` when its state
// differs from `checked`.
void setCheckbox(std::string_view bundle_id, std::string_view window, std::string_view checkbox, bool checked);

// The first element at or below `element` (depth first) that is a check box titled `title`.
std::optional<platform::Element> findCheckbox(platform::Element element, std::string_view title);

// Raises the first window whose title holds `text` and makes it the application's main and
// focused window (the application itself is not activated). True when a window was raised.
bool focusWindow(std::string_view bundle_id, std::string_view text);

// Presses the close button of the first window titled `window`; nothing when it has none.
void closeWindow(std::string_view bundle_id, std::string_view window);

}  // namespace zimbrel::macos
