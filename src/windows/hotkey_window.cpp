#include "windows/hotkey_window.hpp"

#include <new>
#include <utility>
#include <vector>

#include "base/never_destroyed.hpp"
#include "platform/platform.hpp"
#include "windows/hotkey_table_source.hpp"
#include "windows/latest_show.hpp"
#include "windows/table_columns.hpp"

namespace zimbrel::windows {

using platform::Rect;
using platform::UiEvent;
using platform::ViewKind;
namespace prop = platform::prop;

namespace {

// The window, its source and its table: made by the first show, kept for the process (main
// thread).
platform::WindowView g_hotkey_window;
HotkeyTableSource* g_hotkey_source = nullptr;
platform::TableView g_hotkey_table;

void create_window(std::vector<HotkeyTableSource::Row> rows) {
  auto& tk = platform::get().toolkit;
  auto& shell = platform::get().shell;
  if (shell.activation_policy() != platform::ActivationPolicy::regular) {
    shell.set_activation_policy(platform::ActivationPolicy::accessory);
  }
  auto window = tk.make<ViewKind::window>();
  tk.set(window, prop::style_mask,
         platform::window_style::titled | platform::window_style::closable | platform::window_style::resizable);
  tk.set(window, prop::released_when_closed, false);
  tk.set(window, prop::title, "zimbrel Hotkeys");
  tk.set_frame(window, tk.frame_for_content(window, Rect{0, 0, 800, 480}));
  tk.center(window);

  auto scroll = tk.make<ViewKind::scroll_view>();
  tk.set(scroll, prop::frame, tk.content_bounds(window));
  tk.set(scroll, prop::has_vertical_scroller, true);
  tk.set(scroll, prop::autohides_scrollers, true);
  tk.set(scroll, prop::autoresizing_mask, platform::autoresize::width | platform::autoresize::height);

  // clang-format off
  constexpr Column columns[] = {
      {"key", "Key", 110, 110, 110, "monospaced"},
      {"mods", "Modifiers", 110, 110, 110, "monospaced"},
      {"apps", "Applications", 200, 200, 200, "system"},
      {"name", "Action", 380, 80, 1e9, "system"},
  };
  // clang-format on
  auto table = make_table(tk, scroll, columns);
  g_hotkey_source = new HotkeyTableSource(std::move(rows));
  tk.set_table_source(table, g_hotkey_source->table_source());
  tk.set_handler(table, [](const UiEvent& e) {
    if (e.kind != UiEvent::Kind::sort_changed) return false;
    g_hotkey_source->sort_descriptors_did_change(g_hotkey_table);
    return true;
  });
  tk.add_child(scroll, table);
  tk.add_child(window, scroll);
  g_hotkey_window = window;
  g_hotkey_table = table;
  tk.reload(table);
}

// One show as requested: the table to list and what makes its rows, not rows made from it.
// Only the show that reaches the main thread makes rows, once.
struct Show {
  HotkeyTable table;
  HotkeyRowMaker make_row = nullptr;
};

// On the main thread: makes the show's rows and lets go of its table, then creates the window
// at the first show, or gives it the rows, and brings it to the front. Without memory for the
// rows, the window stays as it was.
void show_now(Show& show) {
  // The storage of the rows shown before, emptied, kept for the process.
  static base::NeverDestroyed<std::vector<HotkeyTableSource::Row>> spare;
  std::vector<HotkeyTableSource::Row> rows = std::move(*spare);
  try {
    rows.reserve(show.table.bindings.size());
    for (const hotkeys::Hotkey& binding : show.table.bindings) rows.push_back(show.make_row(binding));
  } catch (const std::bad_alloc&) {
    return;
  }
  show.table = {};
  auto& tk = platform::get().toolkit;
  if (g_hotkey_window) {
    *spare = g_hotkey_source->set_rows(std::move(rows));
    spare->clear();  // their texts go now; the storage stays for the next show
    // The user's sort, if any, applies to the new rows.
    g_hotkey_source->sort_descriptors_did_change(g_hotkey_table);
    tk.reload(g_hotkey_table);
  } else {
    create_window(std::move(rows));
  }
  tk.order_front(g_hotkey_window, true);
  platform::get().shell.activate_ignoring_other_apps();
}

// The list's show waiting for the main thread.
LatestShow<Show>& showing() {
  // The main queue may still run it while the process exits.
  static base::NeverDestroyed<LatestShow<Show>> latest(&show_now);
  return *latest;
}

}  // namespace

void show_hotkey_window(HotkeyTable table, HotkeyRowMaker make_row) { showing().post({std::move(table), make_row}); }

}  // namespace zimbrel::windows
