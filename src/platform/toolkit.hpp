#pragma once
// The headless window toolkit: windows, views, tables, search and text fields, buttons and
// pop-up menus as state (properties, children, selection, first responder), not pixels.
// Every call is made on the main thread. User events (typing, keys, clicks, column-header
// clicks, menu choices, resizes, closing) reach the view's handler on the main run loop.
// A table's cells are read from its source when it is reloaded.
//
// Properties are set and read through the typed constants of `prop` below: each names the
// view kinds it belongs to and the type of its value, so a misspelt property, one set on a
// view of another kind, or a value of the wrong type does not build.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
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

// A view of a known kind, made by Toolkit::make; it converts to a plain View.
template <ViewKind K>
struct ViewOf : View {};

using WindowView = ViewOf<ViewKind::window>;
using PlainView = ViewOf<ViewKind::view>;
using ScrollView = ViewOf<ViewKind::scroll_view>;
using TableView = ViewOf<ViewKind::table_view>;
using TableColumn = ViewOf<ViewKind::table_column>;
using SearchField = ViewOf<ViewKind::search_field>;
using TextField = ViewOf<ViewKind::text_field>;
using ButtonView = ViewOf<ViewKind::button>;
using MenuView = ViewOf<ViewKind::menu>;
using MenuItemView = ViewOf<ViewKind::menu_item>;

// A property of the view kinds listed (none listed: of every view), with a value of type T.
template <class T, ViewKind... Kinds>
struct Property {
  std::string_view name;
  template <ViewKind K>
  static constexpr bool applies_to = sizeof...(Kinds) == 0 || ((K == Kinds) || ...);
};
// A property the toolkit keeps up itself: it can be read, not set.
template <class T, ViewKind... Kinds>
struct ReadOnlyProperty {
  std::string_view name;
  template <ViewKind K>
  static constexpr bool applies_to = ((K == Kinds) || ...);
};

namespace prop {
using enum ViewKind;
// clang-format off
// Every view.
inline constexpr Property<std::string> identifier{"identifier"};
inline constexpr Property<Rect> frame{"frame"};
inline constexpr Property<bool> hidden{"hidden"};
inline constexpr Property<std::int64_t> autoresizing_mask{"autoresizing_mask"};
// Windows.
inline constexpr Property<std::int64_t, window> style_mask{"style_mask"};
inline constexpr Property<bool, window> released_when_closed{"released_when_closed"};
inline constexpr ReadOnlyProperty<bool, window> visible{"visible"};
inline constexpr ReadOnlyProperty<bool, window> key{"key"};
// Titles: windows, buttons, table columns, menu items.
inline constexpr Property<std::string, window, button, table_column, menu_item> title{"title"};
// Fields (and a button's font).
inline constexpr Property<std::string, text_field, search_field> text{"text"};
inline constexpr Property<std::vector<TextRun>, text_field> attributed_text{"attributed_text"};
inline constexpr Property<std::string, text_field, search_field, button> font{"font"};
// The font of the cells a table column shows (a font name as in `TextRun`).
inline constexpr Property<std::string, table_column> cell_font{"cell_font"};
inline constexpr Property<bool, text_field, search_field> editable{"editable"};
inline constexpr Property<bool, text_field, search_field> bezeled{"bezeled"};
inline constexpr Property<bool, text_field, search_field> draws_background{"draws_background"};
inline constexpr Property<bool, text_field, search_field> selectable{"selectable"};
inline constexpr Property<std::int64_t, text_field> line_break_mode{"line_break_mode"};
inline constexpr Property<std::string, search_field> placeholder{"placeholder"};
inline constexpr Property<bool, search_field> sends_search_string_immediately{"sends_search_string_immediately"};
inline constexpr Property<bool, search_field> sends_whole_search_string{"sends_whole_search_string"};
// Buttons.
inline constexpr Property<std::int64_t, button> bezel_style{"bezel_style"};
inline constexpr Property<std::string, button> tooltip{"tooltip"};
// Scroll views.
inline constexpr Property<bool, scroll_view> has_vertical_scroller{"has_vertical_scroller"};
inline constexpr Property<bool, scroll_view> autohides_scrollers{"autohides_scrollers"};
// Tables and their columns.
inline constexpr Property<bool, table_view> alternating_rows{"alternating_rows"};
inline constexpr Property<std::int64_t, table_view> column_autoresizing{"column_autoresizing"};
inline constexpr Property<bool, table_view> multiple_selection{"multiple_selection"};
inline constexpr Property<double, table_column> width{"width"};
inline constexpr Property<double, table_column> min_width{"min_width"};
inline constexpr Property<double, table_column> max_width{"max_width"};
inline constexpr Property<std::string, table_column> sort_key{"sort_key"};
inline constexpr Property<bool, table_column> sort_ascending{"sort_ascending"};
// Menu items.
inline constexpr Property<std::int64_t, menu_item> tag{"tag"};
inline constexpr Property<std::int64_t, menu_item> state{"state"};  // CheckState
inline constexpr Property<std::string, menu_item> key_equivalent{"key_equivalent"};
// clang-format on
}  // namespace prop

// Values of the integer properties, numbered as the platform's toolkit numbers them.
namespace window_style {  // `style_mask` bits
inline constexpr std::int64_t titled = 1;
inline constexpr std::int64_t closable = 2;
inline constexpr std::int64_t resizable = 8;
}  // namespace window_style
namespace autoresize {  // `autoresizing_mask` bits: which sizes follow the parent's
inline constexpr std::int64_t width = 2;
inline constexpr std::int64_t height = 16;
}  // namespace autoresize
namespace column_resize {  // `column_autoresizing`
inline constexpr std::int64_t last_column_only = 4;
}  // namespace column_resize
namespace bezel {  // `bezel_style`
inline constexpr std::int64_t rounded = 1;
}  // namespace bezel
namespace line_break {  // `line_break_mode`
inline constexpr std::int64_t truncating_tail = 4;
}  // namespace line_break

class Toolkit {
 public:
  virtual ~Toolkit() = default;

  virtual View create(ViewKind kind) = 0;
  template <ViewKind K>
  ViewOf<K> make() {
    return ViewOf<K>{create(K)};
  }

  template <ViewKind K, class T, ViewKind... Ks>
    requires(Property<T, Ks...>::template applies_to<K>)
  void set(ViewOf<K> view, const Property<T, Ks...>& property, std::type_identity_t<T> value) {
    set_value(view, property.name, UiValue(std::move(value)));
  }
  // The property's value; nullopt when it was never set.
  template <ViewKind K, class T, ViewKind... Ks>
    requires(Property<T, Ks...>::template applies_to<K>)
  std::optional<T> get(ViewOf<K> view, const Property<T, Ks...>& property) {
    return value_of<T>(get_value(view, property.name));
  }
  template <ViewKind K, class T, ViewKind... Ks>
    requires(ReadOnlyProperty<T, Ks...>::template applies_to<K>)
  std::optional<T> get(ViewOf<K> view, const ReadOnlyProperty<T, Ks...>& property) {
    return value_of<T>(get_value(view, property.name));
  }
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

 protected:
  // The named store behind the typed properties.
  virtual void set_value(View view, std::string_view property, UiValue value) = 0;
  virtual std::optional<UiValue> get_value(View view, std::string_view property) = 0;

 private:
  template <class T>
  static std::optional<T> value_of(std::optional<UiValue> v) {
    if (!v) return std::nullopt;
    if (auto* t = std::get_if<T>(&*v)) return std::move(*t);
    return std::nullopt;
  }
};

}  // namespace zimbrel::platform
