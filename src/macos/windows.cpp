/*
 * Acts on windows of the first running instance of a bundle identifier through the accessibility
 * tree. target resolves the process to its application element and window list once per call. The
 * public actions then pick a window by exact title (by substring in focusWindow) and search it
 * recursively with findAndPressButton or findCheckbox, before pressing, raising or setting
 * attributes. Failures end silently, except in pressButton, which logs its progress to standard
 * error.
 */
#include "macos/windows.hpp"

#include <vector>

#include "base/log.hpp"
#include "macos/ax.hpp"

namespace zimbrel::macos {

namespace {

using platform::Element;

// The application element and its windows, for the first running instance.
struct Target {
  Element app;
  // Absent when the window list cannot be read; callers then act on no window.
  std::optional<std::vector<Element>> windows;
};

std::optional<Target> target(std::string_view bundle_id) {
  platform::Pid pid = ax::first_pid(bundle_id);
  if (pid == platform::no_pid) return std::nullopt;
  Element app = ax::port().application(pid);
  // The window list is read once here, so a window that opens later is not seen by this call.
  return Target{app, ax::list(app, "AXWindows")};
}

// The first window whose readable title equals `title`.
std::optional<Element> window_titled(const Target& t, std::string_view title) {
  if (!t.windows) return std::nullopt;
  for (auto w : *t.windows) {
    // An unreadable title compares as absent and never equals any text, not even an empty one.
    if (ax::text(w, "AXTitle") == title) return w;
  }
  return std::nullopt;
}

const char* outcome(bool pressed) { return pressed ? "PRESSED" : "NOT FOUND"; }

}  // namespace

bool findAndPressButton(Element element, std::string_view button) {
  // Every button passed is logged, matching or not; a button with no title is logged by its
  // description and is never pressed.
  if (ax::text(element, "AXRole") == "AXButton") {
    if (auto title = ax::text(element, "AXTitle")) {
      log::print("[pressButton] found button: '{}'\n", *title);
      if (*title == button) {
        (void)ax::port().perform(element, "AXPress");
        return true;
      }
    } else if (auto description = ax::text(element, "AXDescription")) {
      log::print("[pressButton] button with no title, desc: '{}'\n", *description);
    } else {
      log::write("[pressButton] button with no title and no description\n");
    }
  }
  // Children are searched in order after the element itself, so the first match in that order is
  // pressed.
  for (auto child : ax::children(element)) {
    if (findAndPressButton(child, button)) return true;
  }
  return false;
}

void pressButton(std::string_view bundle_id, std::string_view window, std::string_view button) {
  auto t = target(bundle_id);
  // An unreadable window list ends the call without a log line.
  if (!t || !t->windows) return;
  if (window.empty()) {
    if (t->windows->empty()) return;
    // With an empty window name, only the first window listed is searched.
    bool pressed = findAndPressButton(t->windows->front(), button);
    log::print("[pressButton] first window, button '{}' {}\n", button, outcome(pressed));
    return;
  }
  for (auto w : *t->windows) {
    auto title = ax::text(w, "AXTitle");
    // Windows whose title cannot be read are skipped without a log line.
    if (!title) continue;
    log::print("[pressButton] window: '{}' (looking for '{}')\n", *title, window);
    // The first window with that title ends the call, whether or not its button is found.
    if (*title != window) continue;
    bool pressed = findAndPressButton(w, button);
    log::print("[pressButton] button '{}' {}\n", button, outcome(pressed));
    return;
  }
}

std::optional<Element> findCheckbox(Element element, std::string_view title) {
  if (ax::text(element, "AXRole") == "AXCheckBox" && ax::text(element, "AXTitle") == title) return element;
  for (auto child : ax::children(element)) {
    if (auto found = findCheckbox(child, title)) return found;
  }
  return std::nullopt;
}

void setCheckbox(std::string_view bundle_id, std::string_view window, std::string_view checkbox, bool checked) {
  auto t = target(bundle_id);
  if (!t) return;
  auto w = window_titled(*t, window);
  if (!w) return;
  auto box = findCheckbox(*w, checkbox);
  if (!box) return;
  auto value = ax::port().attribute(*box, "AXValue");
  // Only a readable integer value is acted on.
  if (!value || !value->integer()) return;
  // Nonzero counts as checked: value 1 with checked false presses, and value 0 with checked false
  // does nothing.
  if ((*value->integer() != 0) != checked) (void)ax::port().perform(*box, "AXPress");
}

bool focusWindow(std::string_view bundle_id, std::string_view text) {
  auto t = target(bundle_id);
  if (!t || !t->windows || text.empty()) return false;
  for (auto w : *t->windows) {
    auto title = ax::text(w, "AXTitle");
    if (!title || title->find(text) == std::string::npos) continue;
    // Raise, then main, then focused window; each result is ignored, and true follows once a title
    // matched.
    auto& port = ax::port();
    (void)port.perform(w, "AXRaise");
    (void)port.set_attribute(t->app, "AXMainWindow", platform::Value(w));
    (void)port.set_attribute(t->app, "AXFocusedWindow", platform::Value(w));
    return true;
  }
  return false;
}

void closeWindow(std::string_view bundle_id, std::string_view window) {
  auto t = target(bundle_id);
  if (!t) return;
  auto w = window_titled(*t, window);
  if (!w) return;
  // A window without a close button is left alone.
  if (auto close = ax::element(*w, "AXCloseButton")) (void)ax::port().perform(*close, "AXPress");
}

}  // namespace zimbrel::macos
