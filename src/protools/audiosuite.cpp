/*
 * Opens a Pro Tools AudioSuite plug-in window, reusing it when it is already open, then presses
 * its Analyze, Render and close controls as the tap item asks.
 */
#include "protools/audiosuite.hpp"

#include <string_view>
#include <vector>

#include "macos/menu_bar.hpp"
#include "macos/waits.hpp"
#include "macos/windows.hpp"

namespace zimbrel::event_tap::multitap {

namespace {
constexpr std::string_view pro_tools = "com.avid.ProTools";
}  // namespace

std::string window(std::string_view name) {
  std::string title = "Audio Suite: ";
  title += name;
  return title;
}

Status open_plugin(const TapItem& item) {
  if (!item.name) return fail(Error::InvalidArgument);
  const std::string title = window(*item.name);
  if (!macos::focusWindow(pro_tools, title)) {
    // The menu path is the root menu, the optional parent menu, then the plug-in name, e.g. {root,
    // parent, name} or {root, name}.
    std::vector<std::string_view> path{item.root_menu};
    if (item.parent_menu) path.push_back(*item.parent_menu);
    path.push_back(*item.name);
    macos::click_menu_item_for_app(pro_tools, path);
  }
  // If the window never shows within the wait, the item still returns success.
  if (!macos::waitForWindow(pro_tools, title, 5000)) return {};
  if (item.analyze) macos::pressButton(pro_tools, title, "Analyze");
  if (item.render) {
    macos::pressButton(pro_tools, title, "Render");
    // Only Render is followed by a wait; Analyze goes straight on to the close.
    macos::waitForDialogToClose(pro_tools, 250);
  }
  if (item.close) macos::closeWindow(pro_tools, title);
  return {};
}

}  // namespace zimbrel::event_tap::multitap
