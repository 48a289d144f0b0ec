// The ui actions: one function per verb, and Person::ui_action that runs them.
#include "sim/ui_actions.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <expected>

#include "base/utf8.hpp"
#include "sim/person.hpp"
#include "vocab/event_tap/keys.hpp"

namespace zimbrel::sim {

using event_tap::keys::Code;
using event_tap::keys::code_value;
using platform::Rect;
using platform::UiEvent;
using platform::View;
using platform::ViewKind;

// Depth-first search from the scene's window in child order; the stack is pushed in reverse so the
// first child pops first. Returns the first accepted view, the window itself included, or 0 when
// none matches.
std::uint64_t UiScene::find(const std::function<bool(const ViewRec&)>& accepts) const {
  std::vector<std::uint64_t> stack{window};
  while (!stack.empty()) {
    std::uint64_t id = stack.back();
    stack.pop_back();
    ViewRec* r = machine.view_locked(id);
    // Ids with no record are skipped, along with any subtree they would have.
    if (r == nullptr) continue;
    if (accepts(*r)) return id;
    for (auto it = r->children.rbegin(); it != r->children.rend(); ++it) stack.push_back(*it);
  }
  return 0;
}

std::uint64_t UiScene::table() const {
  return find([](const ViewRec& r) { return r.kind == ViewKind::table_view; });
}

// The handler is copied now, under the lock, and called later from out. When it is missing or
// returns false, the fallback runs, e.g. the toolkit's default for a key.
void UiScene::emit(const ViewRec& target, UiEvent event, std::function<void()> fallback) {
  auto handler = target.handler;
  out.push_back([handler, event, fallback] {
    bool handled = handler ? handler(event) : false;
    if (!handled && fallback) fallback();
  });
}

// Defers forward_key until out is delivered, because forward_key takes the machine's mutex, which
// the scene's caller holds.
std::function<void()> UiScene::forward(View view, UiEvent key) const {
  return [tk = &toolkit, view, key] { tk->forward_key(view, key); };
}

namespace {

bool is_field(const ViewRec& v) { return v.kind == ViewKind::search_field || v.kind == ViewKind::text_field; }

// The field editor's command for a key, or "" when the key types its characters.
std::string field_command(std::uint16_t code) {
  switch (code) {
    case code_value(Code::return_key):
    case code_value(Code::keypad_enter): return "insertNewline:";
    case code_value(Code::escape): return "cancelOperation:";
    case code_value(Code::down): return "moveDown:";
    case code_value(Code::up): return "moveUp:";
    case code_value(Code::backspace): return "deleteBackward:";
    case code_value(Code::tab): return "insertTab:";
    default: return "";
  }
}

// Types the text into the key window's first responder, one character at a time.
void type_text(UiScene& s, std::string_view text) {
  // Each character, a whole UTF-8 sequence, becomes its own key_down to the first responder: "hé"
  // sends "h" then "é". With no responder, nothing is typed.
  ViewRec* field = s.machine.view_locked(s.key_window->first_responder);
  if (field == nullptr) return;
  View fv{field->id};
  for (std::size_t i = 0; i < text.size();) {
    std::size_t len = std::max<std::size_t>(utf8::sequence_length(text, i), 1);
    s.out.push_back(s.forward(fv, UiEvent{UiEvent::Kind::key_down, fv, std::string(text.substr(i, len)), -1, 0, 0}));
    i += len;
  }
}

// The characters a key's event carries when the request gives none: the control characters
// of Return, Tab, Delete and Escape, and the function-key characters of the arrows, page
// and Home/End keys.
std::string default_characters(std::uint16_t code) {
  char32_t c = 0;
  switch (code) {
    case code_value(Code::return_key): c = U'\r'; break;
    case code_value(Code::keypad_enter): c = 0x03; break;
    case code_value(Code::tab): c = U'\t'; break;
    case code_value(Code::backspace): c = 0x7F; break;
    case code_value(Code::escape): c = 0x1B; break;
    case code_value(Code::up): c = 0xF700; break;
    case code_value(Code::down): c = 0xF701; break;
    case code_value(Code::left): c = 0xF702; break;
    case code_value(Code::right): c = 0xF703; break;
    case code_value(Code::home): c = 0xF729; break;
    case code_value(Code::end): c = 0xF72B; break;
    case code_value(Code::page_up): c = 0xF72C; break;
    case code_value(Code::page_down): c = 0xF72D; break;
    // Other keys carry no characters by default.
    default: return "";
  }
  std::string out;
  utf8::append(out, c);
  return out;
}

// "<code> [characters] [0x<flags>]" to the first responder, else the table: a field editor's
// command goes to the handler first.
void press_key(UiScene& s, std::string_view argument) {
  std::string arg(argument);
  unsigned code = 0;
  std::uint64_t flags = 0;
  std::string chars;
  auto sp = arg.find(' ');
  // The code is the leading number; text that is not a number leaves 0.
  std::from_chars(arg.data(), arg.data() + (sp == std::string::npos ? arg.size() : sp), code);
  if (sp != std::string::npos) {
    std::string rest = arg.substr(sp + 1);
    auto sp2 = rest.rfind(' ');
    // A last word starting with 0x is read as hex flags and dropped from the characters: "36 a
    // 0x100" gives code 36, chars "a" and flags 0x100. With no characters before it, as in "36
    // 0x100", the 0x word stays as the characters.
    if (sp2 != std::string::npos && rest.substr(sp2 + 1).starts_with("0x")) {
      flags = std::stoull(rest.substr(sp2 + 3), nullptr, 16);
      rest = rest.substr(0, sp2);
    }
    chars = rest;
  }
  ViewRec* target = s.machine.view_locked(s.key_window->first_responder);
  // Without a first responder, the key goes to the window's first table.
  if (target == nullptr) target = s.machine.view_locked(s.table());
  if (target == nullptr) return;
  View tv{target->id};
  auto key_code = static_cast<std::uint16_t>(code);
  if (chars.empty()) chars = default_characters(key_code);
  if (is_field(*target)) {
    std::string cmd = field_command(key_code);
    // Keys with no editor command go straight to the field's default. A command goes to the
    // field's handler first, and the default (e.g. deleteBackward:) runs only if the handler
    // declines it.
    if (cmd.empty()) {
      s.out.push_back(s.forward(tv, UiEvent{UiEvent::Kind::key_down, tv, chars, -1, key_code, flags}));
    } else {
      UiEvent ev{UiEvent::Kind::command, tv, cmd, -1, key_code, flags};
      s.emit(*target, ev, s.forward(tv, ev));
    }
  } else {
    // Other views, tables included, offer the raw key to their handler before the toolkit's
    // default, where arrow keys move the selection.
    UiEvent ev{UiEvent::Kind::key_down, tv, chars, -1, key_code, flags};
    s.emit(*target, ev, s.forward(tv, ev));
  }
}

// Clicks a row of the key window's table (once or twice): it selects it.
void click_row(UiScene& s, std::string_view argument, bool twice) {
  ViewRec* t = s.machine.view_locked(s.table());
  std::int64_t row = std::atoll(std::string(argument).c_str());
  // The row is parsed with atoll, so a non-number reads as 0, and rows outside the table do
  // nothing.
  if (t == nullptr || row < 0 || row >= static_cast<std::int64_t>(t->cells.size())) return;
  View tv{t->id};
  s.key_window->first_responder = t->id;  // a click in the table gives it the focus
  // Clicking the selected row again sends no selection_changed, but a double click still sends
  // double_click.
  if (t->selected != row) {
    t->selected = row;
    s.emit(*t, UiEvent{UiEvent::Kind::selection_changed, tv, {}, row, 0, 0});
  }
  if (twice) s.emit(*t, UiEvent{UiEvent::Kind::double_click, tv, {}, row, 0, 0});
}

void select_row(UiScene& s, std::string_view row) { click_row(s, row, false); }
void double_click_row(UiScene& s, std::string_view row) { click_row(s, row, true); }

// A click on a column header: sorts by its key, or flips the order when it already does.
void click_header(UiScene& s, std::string_view column) {
  ViewRec* t = s.machine.view_locked(s.table());
  if (t == nullptr) return;
  for (auto c : t->children) {
    ViewRec* col = s.machine.view_locked(c);
    if (col == nullptr || text_prop(*col, "identifier") != column) continue;
    std::string key = text_prop(*col, "sort_key");
    // A column without sort_key sorts by its identifier.
    if (key.empty()) key = column;
    bool asc = true;
    if (auto it = col->props.find("sort_ascending"); it != col->props.end()) {
      if (auto* b = std::get_if<bool>(&it->second)) asc = *b;
    }
    // Clicking the column already sorting first flips its order. Another column moves its key to
    // the front, ascending unless the column says otherwise, and drops its older place: with sort
    // [b,a], clicking a gives [a,b].
    if (!t->sort.empty() && t->sort.front().key == key) {
      t->sort.front().ascending = !t->sort.front().ascending;
    } else {
      std::erase_if(t->sort, [&](auto& d) { return d.key == key; });
      t->sort.insert(t->sort.begin(), platform::SortDescriptor{key, asc});
    }
    s.machine.record(fmt::format("ui.sort {} {}", key, t->sort.front().ascending ? "ascending" : "descending"));
    s.emit(*t, UiEvent{UiEvent::Kind::sort_changed, View{t->id}, key, -1, 0, 0});
    break;
  }
}

// A click on a button, by title or identifier.
void click_button(UiScene& s, std::string_view button) {
  // Matches the first button in search order whose title or identifier equals the name.
  std::uint64_t b = s.find([&](const ViewRec& r) {
    return r.kind == ViewKind::button && (text_prop(r, "title") == button || text_prop(r, "identifier") == button);
  });
  if (ViewRec* v = s.machine.view_locked(b)) s.emit(*v, UiEvent{UiEvent::Kind::action, View{b}, {}, -1, 0, 0});
}

// Chooses an item of the menu that popped up, by title or tag.
void choose_item(UiScene& s, std::string_view item_name) {
  ViewRec* menu = s.machine.view_locked(s.machine.popped_menu);
  if (menu == nullptr) return;
  for (auto c : menu->children) {
    ViewRec* item = s.machine.view_locked(c);
    if (item == nullptr) continue;
    std::int64_t tag = -1;
    if (auto it = item->props.find("tag"); it != item->props.end()) {
      if (auto* i = std::get_if<std::int64_t>(&it->second)) tag = *i;
    }
    // Tags are matched as decimal text, so an item with no integer tag matches "-1".
    if (text_prop(*item, "title") == item_name || std::to_string(tag) == item_name) {
      // The menu is closed before the action is delivered.
      s.machine.popped_menu = 0;
      s.machine.record(fmt::format("ui.menu.choose {}", text_prop(*item, "title")));
      // An item without its own handler sends the action through the menu's handler, still naming
      // the item and its tag.
      ViewRec& target = item->handler ? *item : *menu;
      s.emit(target, UiEvent{UiEvent::Kind::action, View{c}, {}, tag, 0, 0});
      break;
    }
  }
}

// The key window's close button.
void close_window(UiScene& s, std::string_view) {
  // Hides the window and takes key status before telling its handler, so the handler cannot cancel
  // the close.
  ViewRec& w = *s.key_window;
  w.visible = false;
  w.key = false;
  s.machine.record(fmt::format("ui.window.close {}", text_prop(w, "title")));
  s.emit(w, UiEvent{UiEvent::Kind::closed, View{s.window}, {}, -1, 0, 0});
}

// Drags the key window's corner to "<width> <height>" (its top edge stays).
void resize_window(UiScene& s, std::string_view size) {
  double width = 0, height = 0;
  // Both numbers must parse, or nothing changes.
  if (std::sscanf(std::string(size).c_str(), "%lf %lf", &width, &height) != 2) return;
  ViewRec& w = *s.key_window;
  Rect f = frame_prop(w);
  // Keeps the top edge by moving the origin: a frame at y 100 and 300 high, resized to 200 high,
  // moves to y 200.
  f.y += f.height - height;
  f.width = width;
  f.height = height;
  w.props["frame"] = f;
  s.emit(w, UiEvent{UiEvent::Kind::resized, View{s.window}, {}, -1, 0, 0});
}

// Each entry gives the verb, its argument hint for ui_action_usage, whether it needs a popped menu
// instead of a key window, and its function.
constexpr UiAction actions[] = {
    {"type", "<text>", false, type_text},           {"key", "<code> [chars] [0x<flags>]", false, press_key},
    {"select", "<row>", false, select_row},         {"double", "<row>", false, double_click_row},
    {"header", "<column id>", false, click_header}, {"click", "<button>", false, click_button},
    {"choose", "<tag|title>", true, choose_item},   {"close", "", false, close_window},
    {"resize", "<w> <h>", false, resize_window},
};

}  // namespace

std::span<const UiAction> ui_actions() { return actions; }

const UiAction* find_ui_action(std::string_view verb) {
  for (const auto& a : actions) {
    if (a.verb == verb) return &a;
  }
  return nullptr;
}

std::string ui_action_usage() {
  std::string out;
  for (const auto& a : actions) {
    // Verbs are joined by " | ", each followed by its argument hint when it has one, e.g. "type
    // <text> | key ... | close | resize <w> <h>".
    if (!out.empty()) out += " | ";
    out += a.verb;
    if (!a.arguments.empty()) out += fmt::format(" {}", a.arguments);
  }
  return out;
}

std::expected<void, std::string> Person::ui_action(std::string_view verb, std::string_view argument) {
  const UiAction* action = find_ui_action(verb);
  // Checks what can be checked now, then acts on the main loop.
  {
    std::lock_guard lock(m_.mutex);
    // Menu verbs need an open menu and the others need a key window. An unknown verb falls to the
    // window check, so without a window it reports no window rather than unknown.
    if (action != nullptr && action->on_menu) {
      if (m_.popped_menu == 0) return std::unexpected(std::string("no menu open"));
    } else if (m_.key_window_locked() == 0) {
      return std::unexpected(std::string("no window"));
    }
  }
  if (action == nullptr) return std::unexpected(std::string("unknown ui action"));
  // The action runs later on the main loop. The key window is looked up again there, and a verb
  // that needs one is skipped silently when none remains.
  m_.to_main([this, action, arg = std::string(argument)] {
    Machine::Deliveries out;
    {
      std::lock_guard lock(m_.mutex);
      std::uint64_t win = m_.key_window_locked();
      UiScene scene{m_, toolkit_, win, m_.view_locked(win), out};
      // The action runs with the mutex held and only queues deliveries, which run after the mutex
      // is released.
      if (action->on_menu || scene.key_window != nullptr) action->act(scene, arg);
    }
    for (auto& d : out) d();
  });
  // Success means the action was queued, not that it found its target.
  return {};
}

}  // namespace zimbrel::sim
