// SimToolkit: the toolkit port over the machine's views.
#include "sim/toolkit.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "base/utf8.hpp"
#include "vocab/event_tap/keys.hpp"

namespace zimbrel::sim {

using platform::Rect;
using platform::UiEvent;
using platform::UiValue;
using platform::View;
using platform::ViewKind;

namespace {

// Height a window's frame spends on its title bar: frame_for_content adds it and content_bounds
// subtracts it, so a 400-high content gives a 422-high frame.
constexpr double title_bar = 22;
// The fixed screen that center works against.
constexpr Rect screen{0, 0, 1440, 900};

// Where the text's last character starts (a byte that starts no character counts as one).
std::size_t last_character(std::string_view text) {
  std::size_t start = 0;
  // Steps from one character start to the next, so start ends on the last one, and a zero length
  // still advances one byte. For "aé" (3 bytes) it returns 1, and for empty text it returns 0.
  for (std::size_t i = 0; i < text.size(); i += std::max<std::size_t>(utf8::sequence_length(text, i), 1)) start = i;
  return start;
}

}  // namespace

View SimToolkit::create(ViewKind kind) {
  std::lock_guard lock(m_.mutex);
  // Each view takes the next id from the machine's counter, plus an empty record under that id.
  std::uint64_t id = m_.next_view++;
  auto& v = m_.views[id];
  v.id = id;
  v.kind = kind;
  return View{id};
}

void SimToolkit::set_value(View view, std::string_view property, UiValue value) {
  std::lock_guard lock(m_.mutex);
  if (ViewRec* v = m_.view_locked(view.id)) v->props[std::string(property)] = std::move(value);
}

std::optional<UiValue> SimToolkit::get_value(View view, std::string_view property) {
  std::lock_guard lock(m_.mutex);
  ViewRec* v = m_.view_locked(view.id);
  if (v == nullptr) return std::nullopt;
  // A window's visible and key flags live outside its properties, so set_value on those names
  // never changes what get_value returns for them.
  if (v->kind == ViewKind::window && property == "visible") return UiValue(v->visible);
  if (v->kind == ViewKind::window && property == "key") return UiValue(v->key);
  auto it = v->props.find(property);
  if (it == v->props.end()) return std::nullopt;
  return it->second;
}

void SimToolkit::add_child(View parent, View child) {
  std::lock_guard lock(m_.mutex);
  ViewRec* p = m_.view_locked(parent.id);
  ViewRec* c = m_.view_locked(child.id);
  // If either id is unknown, nothing changes.
  if (p == nullptr || c == nullptr) return;
  p->children.push_back(child.id);
  c->parent = parent.id;
}

void SimToolkit::set_handler(View view, platform::UiHandler handler) {
  std::lock_guard lock(m_.mutex);
  if (ViewRec* v = m_.view_locked(view.id)) v->handler = std::move(handler);
}

void SimToolkit::center(View window) {
  std::lock_guard lock(m_.mutex);
  ViewRec* w = m_.view_locked(window.id);
  if (w == nullptr) return;
  Rect f = frame_prop(*w);
  // Centered on the 1440x900 screen: a 400x300 window lands at x 520, y 300.
  f.x = (screen.width - f.width) / 2;
  f.y = (screen.height - f.height) / 2;
  w->props["frame"] = f;
}

void SimToolkit::order_front(View window, bool make_key) {
  std::lock_guard lock(m_.mutex);
  ViewRec* w = m_.view_locked(window.id);
  if (w == nullptr) return;
  w->visible = true;
  if (make_key) {
    // Making a window key first takes key status from every view, so no other view keeps it after
    // this call.
    for (auto& [id, v] : m_.views) v.key = false;
    w->key = true;
  }
  m_.record(fmt::format("ui.window.front {}", text_prop(*w, "title")));
}

void SimToolkit::order_out(View window) {
  std::lock_guard lock(m_.mutex);
  ViewRec* w = m_.view_locked(window.id);
  if (w == nullptr) return;
  w->visible = false;
  w->key = false;
  m_.record(fmt::format("ui.window.out {}", text_prop(*w, "title")));
}

void SimToolkit::set_frame(View window, Rect frame) {
  std::lock_guard lock(m_.mutex);
  if (ViewRec* w = m_.view_locked(window.id)) w->props["frame"] = frame;
}

Rect SimToolkit::frame(View view) {
  std::lock_guard lock(m_.mutex);
  ViewRec* v = m_.view_locked(view.id);
  return v ? frame_prop(*v) : Rect{};
}

Rect SimToolkit::content_bounds(View view) {
  std::lock_guard lock(m_.mutex);
  ViewRec* v = m_.view_locked(view.id);
  if (v == nullptr) return {};
  Rect f = frame_prop(*v);
  // A window's content excludes the title bar and never goes below zero height. Other views use
  // their whole frame, with the origin at 0,0.
  double h = v->kind == ViewKind::window ? std::max(0.0, f.height - title_bar) : f.height;
  return Rect{0, 0, f.width, h};
}

// The inverse of content_bounds for windows: the content keeps its origin and width and grows by
// the title bar.
Rect SimToolkit::frame_for_content(View, Rect content) {
  return Rect{content.x, content.y, content.width, content.height + title_bar};
}

void SimToolkit::make_first_responder(View window, View view) {
  std::lock_guard lock(m_.mutex);
  if (ViewRec* w = m_.view_locked(window.id)) w->first_responder = view.id;
}

View SimToolkit::first_responder(View window) {
  std::lock_guard lock(m_.mutex);
  ViewRec* w = m_.view_locked(window.id);
  return View{w ? w->first_responder : 0};
}

void SimToolkit::set_table_source(View table, platform::TableSource source) {
  std::lock_guard lock(m_.mutex);
  if (ViewRec* t = m_.view_locked(table.id)) t->source = std::make_shared<platform::TableSource>(std::move(source));
}

void SimToolkit::reload(View table) {
  // The source and the column identifiers are copied under the lock. Rows and cells are then asked
  // for without it, so the source's callbacks run without the machine's mutex held.
  std::shared_ptr<platform::TableSource> source;
  std::vector<std::string> columns;
  {
    std::lock_guard lock(m_.mutex);
    ViewRec* t = m_.view_locked(table.id);
    if (t == nullptr || !t->source) return;
    source = t->source;
    for (auto c : t->children) {
      if (ViewRec* col = m_.view_locked(c); col && col->kind == ViewKind::table_column) {
        columns.push_back(text_prop(*col, "identifier"));
      }
    }
  }
  std::vector<std::vector<std::string>> cells;
  // A source without rows gives an empty table, and one without cell gives empty strings.
  std::size_t rows = source->rows ? source->rows() : 0;
  cells.reserve(rows);
  for (std::size_t r = 0; r < rows; ++r) {
    auto& row = cells.emplace_back();
    for (auto& c : columns) row.push_back(source->cell ? source->cell(c, r) : std::string());
  }
  std::lock_guard lock(m_.mutex);
  if (ViewRec* t = m_.view_locked(table.id)) {
    t->cells = std::move(cells);
    // A selection beyond the new row count is cleared to -1. A selection that still fits keeps its
    // index, even if the rows moved.
    if (t->selected >= static_cast<std::int64_t>(t->cells.size())) t->selected = -1;
  }
}

std::vector<platform::SortDescriptor> SimToolkit::sort_descriptors(View table) {
  std::lock_guard lock(m_.mutex);
  ViewRec* t = m_.view_locked(table.id);
  return t ? t->sort : std::vector<platform::SortDescriptor>{};
}

std::int64_t SimToolkit::selected_row(View table) {
  std::lock_guard lock(m_.mutex);
  ViewRec* t = m_.view_locked(table.id);
  return t ? t->selected : -1;
}

void SimToolkit::select_row(View table, std::int64_t row) {
  platform::UiHandler handler;
  {
    std::lock_guard lock(m_.mutex);
    ViewRec* t = m_.view_locked(table.id);
    // Out-of-range rows and reselecting the current row do nothing. -1 clears the selection and is
    // still reported.
    if (t == nullptr || row < -1 || row >= static_cast<std::int64_t>(t->cells.size()) || t->selected == row) return;
    t->selected = row;
    handler = t->handler;
  }
  // The table tells its delegate at once, as the platform's tables do.
  if (handler) handler(UiEvent{UiEvent::Kind::selection_changed, table, {}, row, 0, 0});
}

void SimToolkit::scroll_row_visible(View table, std::int64_t row) {
  std::lock_guard lock(m_.mutex);
  if (ViewRec* t = m_.view_locked(table.id)) t->props["visible_row"] = row;
}

void SimToolkit::field_default_locked(ViewRec& field, const UiEvent& key, Machine::Deliveries& out) {
  // Runs with the machine's mutex held, so it only changes the text and queues the handler's
  // text_changed notice in out for the caller to deliver after unlocking.
  std::string text = text_prop(field, "text");
  // The Delete key deletes backward, as its command does.
  if (key.kind == UiEvent::Kind::command ||
      key.key_code == event_tap::keys::code_value(event_tap::keys::Code::backspace)) {
    // Of the commands, only deleteBackward: edits. On empty text, Delete does nothing and queues
    // no notice. Backspace on "ab" leaves "a".
    if ((key.kind == UiEvent::Kind::command && key.text != "deleteBackward:") || text.empty()) return;
    text.erase(last_character(text));
  } else {
    // Any other key appends its characters, which may be empty.
    text += key.text;
  }
  field.props["text"] = text;
  auto handler = field.handler;
  View v{field.id};
  if (handler) out.push_back([handler, v] { handler(UiEvent{UiEvent::Kind::text_changed, v, {}, -1, 0, 0}); });
}

void SimToolkit::table_default_locked(ViewRec& table, const UiEvent& key, Machine::Deliveries& out) {
  auto n = static_cast<std::int64_t>(table.cells.size());
  if (n == 0) return;
  // With no selection (-1), Down lands on row 0 and Up is clamped to row 0.
  std::int64_t row = table.selected;
  using event_tap::keys::Code;
  using event_tap::keys::code_value;
  switch (key.key_code) {
    case code_value(Code::down): row = row + 1; break;
    case code_value(Code::up): row = row - 1; break;
    case code_value(Code::page_down): row = row + 10; break;
    case code_value(Code::page_up): row = row - 10; break;
    default: return;
  }
  // Clamped to the rows present: in 25 rows, Page Down from row 20 stops at 24.
  row = std::clamp<std::int64_t>(row, 0, n - 1);
  // No change means no notice, for example Up on row 0.
  if (row == table.selected) return;
  table.selected = row;
  auto handler = table.handler;
  View v{table.id};
  if (handler)
    out.push_back([handler, v, row] { handler(UiEvent{UiEvent::Kind::selection_changed, v, {}, row, 0, 0}); });
}

void SimToolkit::forward_key(View view, const UiEvent& key) {
  // Defaults are applied under the lock, and the queued notices run after it is released, so
  // handlers can call back into the toolkit without deadlock.
  Machine::Deliveries out;
  {
    std::lock_guard lock(m_.mutex);
    ViewRec* v = m_.view_locked(view.id);
    if (v == nullptr) return;
    // Keys sent to other kinds of views are dropped.
    if (v->kind == ViewKind::search_field || v->kind == ViewKind::text_field) {
      field_default_locked(*v, key, out);
    } else if (v->kind == ViewKind::table_view) {
      table_default_locked(*v, key, out);
    }
  }
  for (auto& d : out) d();
}

void SimToolkit::pop_up(View menu, View) {
  std::lock_guard lock(m_.mutex);
  ViewRec* m = m_.view_locked(menu.id);
  if (m == nullptr) return;
  // Only the latest popped menu is remembered; choose reads it and clears it.
  m_.popped_menu = menu.id;
  m_.record(fmt::format("ui.menu.popup items={}", m->children.size()));
}

}  // namespace zimbrel::sim
