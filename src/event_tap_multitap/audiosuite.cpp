/*
 * Brings up a plug-in window in the target application, either by raising it or by pressing its
 * menu path, and then acts on it as the item asks. The steps after the window appears do not check
 * their results, so once the window is up the call reports success.
 */
#include "event_tap_multitap/audiosuite.hpp"

#include <cstdint>
#include <vector>

#include "macos/app_bundle.hpp"
#include "macos/menu_bar.hpp"
#include "macos/waits.hpp"
#include "macos/windows.hpp"

namespace zimbrel::event_tap::multitap {

namespace {
// Budgets for the waits of macos/waits.hpp, in their units rather than milliseconds.
constexpr std::int32_t window_wait = 5000;
constexpr std::int32_t processing_wait = 250;
}  // namespace

std::string window(std::string_view name) {
  std::string title = "Audio Suite: ";
  title += name;
  return title;
}

Status open_plugin(const TapItem& item) {
  // An empty name would leave only the "Audio Suite: " prefix, which every plug-in window title
  // holds.
  if (!item.name || item.name->empty()) return fail(Error::MissingField);
  const std::string title = window(*item.name);
  // The identifier is looked up at each call, so whichever version is installed at that moment is
  // the one targeted.
  const std::string_view pro_tools = macos::actions::bundle_id(macos::actions::App::Protools);
  if (!macos::focusWindow(pro_tools, title)) {
    // The menu path is the root menu, then the parent menu when one is set, then the name.
    std::vector<std::string_view> path{item.root_menu};
    if (item.parent_menu) path.push_back(*item.parent_menu);
    path.push_back(*item.name);
    (void)macos::click_menu_item_for_app(pro_tools, path);  // a failed press shows as no window
  }
  // A window that does not appear in time ends the call with success, and nothing more is done.
  if (!macos::waitForWindow(pro_tools, title, window_wait)) return {};
  if (item.analyze) macos::pressButton(pro_tools, title, "Analyze");
  if (item.render) {
    macos::pressButton(pro_tools, title, "Render");
    (void)macos::waitForDialogToClose(pro_tools, processing_wait);
  }
  if (item.close) macos::closeWindow(pro_tools, title);
  return {};
}

}  // namespace zimbrel::event_tap::multitap
