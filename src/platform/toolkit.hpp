#pragma once
// The headless window toolkit: windows, views, tables, search and text fields, buttons and
// pop-up menus as state (properties, children, selection, first responder), not pixels.
// Every call is made on the main thread. User events (typing, keys, clicks, column-header
// clicks, menu choices, resizes, closing) reach the view's handler on the main run loop.
// A table's cells are read from its source when it is reloaded.
//
// Properties are named values. The toolkit keeps whatever it is given; the names below are
// the ones it understands itself (others are stored for whoever reads them back):
//   all views: "identifier" (text), "frame" (Rect), "hidden" (bool), "autoresizing_mask" (int)
//   window: "title", "style_mask" (int), "released_when_closed" (bool); read-only "visible", "key"
//   text_field / search_field: "text" (text), "attributed_text" (runs), "font", "editable",
//     "bezeled", "draws_background", "selectable" (bool), "line_break_mode" (int), "placeholder"
//   button: "title"
//   table_view: "alternating_rows" (bool), "column_autoresizing" (int), "multiple_selection" (bool)
//   table_column: "title", "width", "min_width", "max_width" (double), "sort_key" (text),
//     "sort_ascending" (bool)
//   menu_item: "title", "tag" (int), "state" (int: CheckState)
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zimbrel::platform {

enum class ViewKind : std::uint8_t {
  window,
  view,
  scroll_view,
  table_view,
  table_column,
  search_field,
  text_field,
  button,
  menu,
  menu_item,
};

struct View {
  std::uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
  bool operator==(const View&) const = default;
};

// Origin at the bottom left, as the platform's windows have it.
struct Rect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  bool operator==(const Rect&) const = default;
};

// One run of an attributed text: its characters, a font name ("system", "monospaced",
// "monospaced-semibold", ...) and a colour name ("label", "secondary-label", ...).
struct TextRun {
  std::string text;
  std::string font;
  std::string colour;
  bool operator==(const TextRun&) const = default;
};

using UiValue = std::variant<std::string, bool, std::int64_t, double, Rect, std::vector<TextRun>>;

struct SortDescriptor {
  std::string key;
  bool ascending = true;
  bool operator==(const SortDescriptor&) const = default;
};

struct UiEvent {
  enum class Kind : std::uint8_t {
    text_changed,       // a field's text was edited by the user
    command,            // a field editor command ("insertNewline:", "cancelOperation:", "moveUp:", ...)
    selection_changed,  // a table's selection changed by the user
    sort_changed,       // a table's sort descriptors changed by a column-header click
    double_click,       // a table row was double-clicked (`row`)
    key_down,           // a key went to this view (the first responder)
    action,             // a button was clicked or a menu item chosen
    resized,            // a window's size changed
    closed,             // a window was closed with its close button (it is hidden)
  };
  Kind kind = Kind::action;
  View view;
  std::string text;       // command selector, or the key's characters
  std::int64_t row = -1;  // row, or the chosen menu item's tag
  std::uint16_t key_code = 0;
  std::uint64_t flags = 0;
};

// A view's handler (delegate, data source side, target); returns whether it handled the
// event. For `command` and `key_down` an unhandled event gets the view's own handling
// (a field inserts or deletes text; a table moves its selection with the arrow and page keys).
using UiHandler = std::function<bool(const UiEvent&)>;

// A table's data source.
struct TableSource {
  std::function<std::size_t()> rows;
  std::function<std::string(std::string_view column_identifier, std::size_t row)> cell;
};

class Toolkit {
 public:
  virtual ~Toolkit() = default;

  virtual View create(ViewKind kind) = 0;
  virtual void set(View view, std::string_view property, UiValue value) = 0;
  virtual std::optional<UiValue> get(View view, std::string_view property) = 0;
  // Subviews of a view, the content view of a window, the document view of a scroll view,
  // the columns of a table, the items of a menu: in the order added.
  virtual void add_child(View parent, View child) = 0;
  virtual void set_handler(View view, UiHandler handler) = 0;

  // Windows.
  virtual void center(View window) = 0;
  virtual void order_front(View window, bool make_key) = 0;
  virtual void order_out(View window) = 0;
  virtual void set_frame(View window, Rect frame) = 0;
  virtual Rect frame(View view) = 0;
  // The bounds of a view's content (a window: its content view's bounds).
  virtual Rect content_bounds(View view) = 0;
  // The window frame that holds a content rectangle (title bar added).
  virtual Rect frame_for_content(View window, Rect content) = 0;
  virtual void make_first_responder(View window, View view) = 0;
  virtual View first_responder(View window) = 0;

  // Tables.
  virtual void set_table_source(View table, TableSource source) = 0;
  virtual void reload(View table) = 0;
  virtual std::vector<SortDescriptor> sort_descriptors(View table) = 0;
  virtual std::int64_t selected_row(View table) = 0;  // -1 for none
  // Selects a row (-1: none); when the selection changes the table's handler gets
  // `selection_changed` at once, as the platform's tables tell their delegate.
  virtual void select_row(View table, std::int64_t row) = 0;
  virtual void scroll_row_visible(View table, std::int64_t row) = 0;

  // Gives a key event to a view's own handling (a field types it, a table moves its selection).
  virtual void forward_key(View view, const UiEvent& key) = 0;
  // Shows a menu at a view; a choice reaches the chosen item's handler as an `action`.
  virtual void pop_up(View menu, View at) = 0;
};

}  // namespace zimbrel::platform
