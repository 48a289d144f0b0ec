#include "event_tap/tap_item.hpp"

#include <new>
#include <vector>

#include "macos/app_bundle.hpp"
#include "macos/menu_bar.hpp"
#include "macos/waits.hpp"
#include "macos/windows.hpp"
#include "main/dispatch.hpp"

namespace zimbrel::event_tap::multitap {

namespace {

constexpr std::int32_t window_timeout_ms = 5000;
constexpr std::int32_t processing_timeout_ms = 250;

Status open_plugin(const TapItem& item) {
  // An empty name would make a title every plug-in window holds: as good as none.
  if (!item.name || item.name->empty()) return fail(Error::MissingField);
  auto title = window(*item.name);
  if (!title) return fail(title.error());
  const std::string_view pro_tools = macos::actions::bundle_id(macos::actions::App::Protools);
  if (!macos::focusWindow(pro_tools, *title)) {
    std::vector<std::string_view> path{item.root_menu};
    if (item.parent_menu) path.push_back(*item.parent_menu);
    path.push_back(*item.name);
    (void)macos::click_menu_item_for_app(pro_tools, path);  // a failed press shows as no window
  }
  if (!macos::waitForWindow(pro_tools, *title, window_timeout_ms)) return {};
  if (item.analyze) macos::pressButton(pro_tools, *title, "Analyze");
  if (item.render) {
    macos::pressButton(pro_tools, *title, "Render");
    (void)macos::waitForDialogToClose(pro_tools, processing_timeout_ms);
  }
  if (item.close) macos::closeWindow(pro_tools, *title);
  return {};
}

}  // namespace

std::expected<std::string, Error> window(std::string_view name) {
  try {
    std::string title("Audio Suite: ");
    title += name;
    return title;
  } catch (const std::bad_alloc&) {
    return std::unexpected(Error::OutOfMemory);
  }
}

Status call(const TapItem& item, std::pmr::memory_resource& allocator) {
  if (item.command) return main::dispatch(*item.command, allocator);
  try {
    return open_plugin(item);
  } catch (const std::bad_alloc&) {
    return fail(Error::OutOfMemory);
  }
}

}  // namespace zimbrel::event_tap::multitap
