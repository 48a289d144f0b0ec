/*
 * Presses and reads menu-bar items found by walking a path of titles from a process's menu bar.
 * Items pressed for a named bundle are kept in a process-wide ElementCache keyed by bundle and
 * titles. Look-ups for the frontmost application, and checked-state reads, walk the menus anew
 * each time. Pressing always re-reads AXEnabled first.
 */
#include "macos/menu_bar.hpp"

#include <optional>

#include "base/never_destroyed.hpp"
#include "macos/app_bundle.hpp"
#include "macos/ax.hpp"
#include "macos/element_cache.hpp"

namespace zimbrel::macos {

namespace {

using platform::Element;

constexpr char unit_separator = '\x1f';
// Given to an item as its messaging time-out when it is found for the cache, so each later press
// of it waits at most this long.
constexpr double cached_item_timeout_s = 0.3;

ElementCache& menu_cache() {
  static base::NeverDestroyed<ElementCache> cache;  // a command may still use it while the process exits
  return *cache;
}

// The title walk from a menu bar (or a menu) at `path[index]`: the first child titled so is
// followed into its first child while titles remain; the item at the last title.
std::optional<Element> walk(Element element, std::span<const std::string_view> path, std::size_t index) {
  // Each pass looks for one title among the current element's children. For path {"File","Save"},
  // File is found in the bar, the walk steps into its first child (its menu), and Save is then
  // looked for there.
  for (;; ++index) {
    if (index >= path.size()) return std::nullopt;
    std::optional<Element> match;
    for (auto child : ax::children(element)) {
      // The first child with that title wins, so duplicate titles resolve to the earliest.
      if (ax::text(child, "AXTitle") == path[index]) {
        match = child;
        break;
      }
    }
    if (!match) return std::nullopt;
    if (index + 1 == path.size()) return match;
    auto below = ax::children(*match);
    // A non-final item with no children cannot lead further, so the walk fails.
    if (below.empty()) return std::nullopt;
    element = below.front();
  }
}

// The menu bar of a process.
std::optional<Element> menu_bar_of(platform::Pid pid) {
  if (pid == platform::no_pid) return std::nullopt;
  return ax::element(ax::port().application(pid), "AXMenuBar");
}

platform::Pid frontmost_pid() {
  auto front = platform::get().workspace.frontmost();
  return front ? front->pid : platform::no_pid;
}

// Presses the item when its enabled state reads true.
bool press_if_enabled(Element item) {
  auto enabled = ax::port().attribute(item, "AXEnabled");
  // Only a boolean true counts; an unreadable or non-boolean value counts as disabled and nothing
  // is pressed.
  if (!enabled || enabled->boolean() == nullptr || !*enabled->boolean()) return false;
  (void)ax::port().perform(item, "AXPress");
  return true;
}

bool find_and_press(platform::Pid pid, std::span<const std::string_view> path) {
  auto bar = menu_bar_of(pid);
  if (!bar) return false;
  auto item = walk(*bar, path, 0);
  return item && press_if_enabled(*item);
}

bool find_menu_enabled(platform::Pid pid, std::span<const std::string_view> path) {
  auto bar = menu_bar_of(pid);
  if (!bar) return false;
  auto item = walk(*bar, path, 0);
  if (!item) return false;
  // The result is true when the item's mark character reads as a non-empty text.
  auto mark = ax::text(*item, "AXMenuItemMarkChar");
  return mark && !mark->empty();
}

}  // namespace

bool click_menu_item_for_app(std::string_view bundle_id, std::span<const std::string_view> path) {
  // An empty path is refused before any cache key is built.
  if (path.empty()) return false;
  std::string key(bundle_id);
  for (auto title : path) {
    key += unit_separator;
    key += title;
  }
  // A cached item counts as alive while any role can still be read from it.
  auto alive = [](Element e) { return ax::port().attribute(e, "AXRole").has_value(); };
  auto find = [&]() -> std::optional<Element> {
    // The search targets the first running instance; when none runs, no_pid yields no menu bar.
    auto bar = menu_bar_of(ax::first_pid(bundle_id));
    if (!bar) return std::nullopt;
    auto item = walk(*bar, path, 0);
    if (item) (void)ax::port().set_timeout(*item, cached_item_timeout_s);
    return item;
  };
  auto item = menu_cache().get(key, alive, find);
  // Even a cached item is checked for AXEnabled on every call, so a disabled one returns false
  // without a press.
  return item && press_if_enabled(*item);
}

// The frontmost application changes between calls, so this path searches every time and never
// caches.
bool click_menu_item(std::span<const std::string_view> path) { return find_and_press(frontmost_pid(), path); }

bool menu_item_checked_for_app(std::string_view bundle_id, std::span<const std::string_view> path) {
  return find_menu_enabled(ax::first_pid(bundle_id), path);
}

bool menu_item_checked(std::span<const std::string_view> path) { return find_menu_enabled(frontmost_pid(), path); }

}  // namespace zimbrel::macos

namespace zimbrel::macos::actions {

void click_menu_for_app(App app, const std::vector<std::string>& titles) {
  // Titles past max_path_titles are dropped, so a longer path is walked only as far as that many
  // titles.
  std::vector<std::string_view> path(
      titles.begin(), titles.begin() + static_cast<std::ptrdiff_t>(std::min(titles.size(), max_path_titles)));
  (void)click_menu_item_for_app(bundle_id(app), path);
}

}  // namespace zimbrel::macos::actions
