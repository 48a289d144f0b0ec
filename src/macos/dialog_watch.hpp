#pragma once
// The dialog watcher: keeps an eye on the windows of the applications its rules name, and when
// a dialog carrying a rule's phrase appears or gains focus, presses the rule's button and logs
// "auto-dismissed: " with the dialog's text. It lives entirely on the main thread's run loop:
// start-up, workspace notices, observer callbacks and the delayed second looks all arrive there.
#include <optional>
#include <span>
#include <string_view>

#include "platform/platform.hpp"
#include "vocab/macos/dialog_watch.hpp"

namespace zimbrel::macos::dialog_watch {

// Watches every running application a rule names, and those launched later; forgets a process
// when it ends. Called once, on the main thread. A later call starts over with the new rules:
// the processes watched so far are let go, and the platform's notices keep coming once (a
// freshly installed platform gets asked for them anew). The rules are borrowed for the process.
void dialog_watch_start(std::span<const Rule> rules);

// Starts watching one process; when its accessibility interface does not answer yet, tries
// again a little later, `retries` more times, for as long as the process runs.
void attach(platform::Pid pid, int retries);

// The test on one window of application `bundle_id`: a dialog whose text element holds a
// rule's phrase gets its button pressed, for the first matching rule only.
void dismiss_if_match(platform::Element window, std::string_view bundle_id);

// The first element with identifier `id` below `element`, depth first, `depth` levels further
// down than its children (2: children, grandchildren and great-grandchildren).
std::optional<platform::Element> copy_child_by_id(platform::Element element, std::string_view id, int depth);

}  // namespace zimbrel::macos::dialog_watch
