/*
 * Opens a control's popup menu in another application and walks it by item titles.
 * ax_popup_select_by_id finds the trigger through the cached trigger lookup and hands it to
 * ax_copy_open_popup_for_trigger, which fires AXShowMenu on a background queue and polls the
 * application's children for the popup. ax_popup_press_path then recurses through submenus,
 * opening each with open_submenu, and acts on the last item by the press mode. Each failing stage
 * is logged, and a popup still open at the end is cancelled and sent Escape.
 */
#include "macos/popup.hpp"

#include <fmt/format.h>

#include <string>

#include "base/log.hpp"
#include "macos/ax.hpp"
#include "macos/element_search.hpp"
#include "macos/popup_menu.hpp"

namespace zimbrel::macos {

namespace {

// A caller's time-out below 1 ms falls back to this many milliseconds.
constexpr int default_open_timeout_ms = 1500;
// Sleep between looks; the open loop counts it as elapsed time, so a 1500 ms time-out allows 750
// looks.
constexpr int poll_ms = 2;
// The popup wait clicks the trigger once after this many counted milliseconds, that is after 75
// looks of 2 ms.
constexpr int click_after_ms = 150;
// At most this many looks for a submenu, 2 ms apart, about 200 ms of sleep in all.
constexpr int submenu_looks = 100;
// Messaging time-outs in seconds, given to set_timeout for the trigger and for the application
// element.
constexpr double trigger_timeout_s = 2.0;
constexpr double app_timeout_s = 0.3;

platform::Clock& clock() { return platform::get().clock; }

// A left click at the centre of the trigger, the pointer put back where it was.
void click_centre(platform::Element trigger) {
  // Both attributes must be readable and of point and size kind, or no click is posted; position
  // (100, 40) with size (80, 20) gives centre (140, 50).
  auto position = ax::port().attribute(trigger, "AXPosition");
  auto size = ax::port().attribute(trigger, "AXSize");
  if (!position || !size || position->point() == nullptr || size->size() == nullptr) return;
  const platform::Point centre{position->point()->x + size->size()->width / 2,
                               position->point()->y + size->size()->height / 2};
  auto& input = platform::get().input;
  // Read before the click so the pointer can be warped back; when it cannot be read, the pointer
  // stays at the centre.
  auto back = input.mouse_location();
  input.post_mouse(platform::EventType::left_mouse_down, centre, 0);
  input.post_mouse(platform::EventType::left_mouse_up, centre, 0);
  if (back) input.warp_cursor(*back);
}

// when_off presses an unchecked item and when_on a checked one; press and any out-of-range value
// reach the final true.
bool wanted_by_mode(int mode, bool checked) {
  switch (static_cast<PressMode>(mode)) {
    case PressMode::when_off: return !checked;
    case PressMode::when_on: return checked;
    case PressMode::press: break;
  }
  return true;
}

// The submenu window of an item, pressing it open when it is not there yet.
std::optional<platform::Element> open_submenu(platform::Element item) {
  // Looks once before pressing, so a submenu already shown is taken without a press.
  if (auto sub = ax_copy_submenu_window(item)) return sub;
  (void)ax::port().perform(item, "AXPress");
  platform::Polling polling(clock());
  for (int look = 0; look < submenu_looks; ++look) {
    // The press result is ignored: only the window appearing as a child of the item counts.
    if (auto sub = ax_copy_submenu_window(item)) return sub;
    clock().sleep_ms(poll_ms);
  }
  return std::nullopt;
}

// "  opened menu items: "A" "B"" with the raw titles; nothing when the children cannot be read.
std::string opened_items(platform::Element popup) {
  // Lists only AXMenuItem children with their titles as read, not normalised; an unreadable title
  // shows as empty quotes.
  auto items = ax::list(popup, "AXChildren");
  if (!items) return {};
  std::string out = "  opened menu items:";
  for (auto child : *items) {
    if (ax::text(child, "AXRole") != "AXMenuItem") continue;
    out += log::format(" \"{}\"", ax::text(child, "AXTitle").value_or(""));
  }
  return out + "\n";
}

}  // namespace

std::optional<platform::Element> ax_copy_open_popup_for_trigger(platform::Element app, platform::Element trigger,
                                                                int timeout_ms) {
  const int timeout = timeout_ms < 1 ? default_open_timeout_ms : timeout_ms;
  // Showing a menu does not return until the menu closes: it runs on a queue of its own.
  auto& port = ax::port();
  // The port is captured by reference and the trigger by value; posting returns at once, so
  // polling starts while the menu is being shown.
  platform::get().shell.post_background([&port, trigger] {
    (void)port.set_timeout(trigger, trigger_timeout_s);
    (void)port.perform(trigger, "AXShowMenu");
  });
  bool clicked = false;
  platform::Polling polling(clock());
  // `waited` counts only slept milliseconds, not time spent reading the tree, so the real wait can
  // run longer than the time-out.
  for (int waited = 0;;) {
    // Checked before the first sleep, so a popup that is already open returns at once.
    if (auto popup = ax_copy_open_popup(app)) return popup;
    if (!clicked && waited >= click_after_ms) {
      clicked = true;
      click_centre(trigger);
    }
    clock().sleep_ms(poll_ms);
    waited += poll_ms;
    // Checked after the increment: with 1500 the last look happens at waited 1498.
    if (waited >= timeout) return std::nullopt;
  }
}

bool ax_popup_press_path(platform::Element menu, std::span<const std::string_view> path, std::size_t index, int mode) {
  // Past the end of the path nothing can match; this also makes an empty path fail.
  if (index >= path.size()) return false;
  for (auto child : ax::children(menu)) {
    if (ax::text(child, "AXRole") != "AXMenuItem") continue;
    auto title = ax::text(child, "AXTitle");
    // Only the item's title is normalised; the wanted title is compared as given.
    if (!title || normalize_item_title(*title) != path[index]) continue;
    if (index + 1 < path.size()) {
      auto sub = open_submenu(child);
      // A submenu that does not open, or a rest of path that fails in it, lets the loop go on to
      // later items.
      if (sub && ax_popup_press_path(*sub, path, index + 1, mode)) return true;
      continue;  // a later item of the same title gets its chance
    }
    // The mode only decides the press, whose result is ignored; the item found returns true either
    // way.
    if (wanted_by_mode(mode, ax_menu_item_checked(child))) (void)ax::port().perform(child, "AXPress");
    return true;
  }
  return false;
}

bool ax_popup_select_by_id(std::string_view bundle_id, std::string_view id, std::string_view match,
                           std::span<const std::string_view> path, int mode, int timeout_ms) {
  if (id.empty() || path.empty()) return false;
  const platform::Pid pid = ax::first_pid(bundle_id);
  // A pid below 1 means no instance runs.
  if (pid < 1) return false;
  auto& port = ax::port();
  const platform::Element app = port.application(pid);
  (void)port.set_timeout(app, app_timeout_s);
  std::optional<std::string_view> value;
  // An empty match means any value: the lookup gets no value to compare.
  if (!match.empty()) value = match;
  auto trigger = ax_copy_cached_trigger(app, bundle_id, id, value);
  if (!trigger) {
    // The value part appears only when a match was given, e.g. trigger 'x' (value="On") not found.
    log::print("ax_popup_select_by_id: trigger '{}'{}{}{} not found\n", id, value ? " (value=\"" : "",
               value.value_or(""), value ? "\")" : "");
    return false;
  }
  auto popup = ax_copy_open_popup_for_trigger(app, *trigger, timeout_ms);
  if (!popup) {
    log::write("ax_popup_select_by_id: popup did not appear\n");
    return false;
  }
  if (!ax_popup_press_path(*popup, path, 0, mode)) {
    // The top-level item titles are logged before cancelling, to show which titles were there.
    log::write("ax_popup_select_by_id: path not found; dismissing\n" + opened_items(*popup));
    (void)port.perform(*popup, "AXCancel");
    return false;
  }
  // A press closes the menu; one still open (an item left alone by the mode) is dismissed.
  if (ax_copy_open_popup(app)) {
    // Gives a closing menu 10 ms to go; what remains gets both AXCancel and an Escape posted to
    // the process.
    clock().sleep_ms(10);
    if (auto still = ax_copy_open_popup(app)) {
      (void)port.perform(*still, "AXCancel");
      ax_send_escape(pid);
    }
  }
  return true;
}

}  // namespace zimbrel::macos
