// SimDesktop: the headless window toolkit. Views are property bags with children; tables
// keep a snapshot of their cells taken at each reload, so a person (or a test) can read what
// the window shows. User events are delivered on the main loop.
#include <fmt/format.h>

#include <charconv>

#include "sim/desktop.hpp"

namespace zimbrel::sim {

using platform::Rect;
using platform::UiEvent;
using platform::UiValue;
using platform::View;
using platform::ViewKind;

namespace {

constexpr double title_bar = 22;
constexpr Rect screen{0, 0, 1440, 900};

const char* kind_name(ViewKind k) {
  switch (k) {
    case ViewKind::window: return "window";
    case ViewKind::view: return "view";
    case ViewKind::scroll_view: return "scroll_view";
    case ViewKind::table_view: return "table_view";
    case ViewKind::table_column: return "table_column";
    case ViewKind::search_field: return "search_field";
    case ViewKind::text_field: return "text_field";
    case ViewKind::button: return "button";
    case ViewKind::menu: return "menu";
    case ViewKind::menu_item: return "menu_item";
  }
  return "?";
}

std::string prop_text(const UiValue& v) {
  struct {
    std::string operator()(const std::string& s) { return "\"" + journal_escape(s) + "\""; }
    std::string operator()(bool b) { return b ? "true" : "false"; }
    std::string operator()(std::int64_t i) { return std::to_string(i); }
    std::string operator()(double d) { return fmt::format("{:g}", d); }
    std::string operator()(const Rect& r) { return fmt::format("{:g},{:g} {:g}x{:g}", r.x, r.y, r.width, r.height); }
    std::string operator()(const std::vector<platform::TextRun>& runs) {
      std::string out = "[";
      for (auto& r : runs) out += fmt::format("\"{}\"({},{})", journal_escape(r.text), r.font, r.colour);
      return out + "]";
    }
  } visit;
  return std::visit(visit, v);
}

std::string text_prop(const std::map<std::string, UiValue, std::less<>>& props, std::string_view name) {
  auto it = props.find(name);
  if (it == props.end()) return "";
  if (auto* s = std::get_if<std::string>(&it->second)) return *s;
  return "";
}

Rect rect_prop(const std::map<std::string, UiValue, std::less<>>& props) {
  auto it = props.find("frame");
  if (it == props.end()) return {};
  if (auto* r = std::get_if<Rect>(&it->second)) return *r;
  return {};
}

}  // namespace

SimDesktop::ViewRec* SimDesktop::view_locked(std::uint64_t id) {
  auto it = views_.find(id);
  return it == views_.end() ? nullptr : &it->second;
}

View SimDesktop::create(ViewKind kind) {
  std::lock_guard lock(mutex_);
  std::uint64_t id = next_view_++;
  auto& v = views_[id];
  v.id = id;
  v.kind = kind;
  return View{id};
}

void SimDesktop::set(View view, std::string_view property, UiValue value) {
  std::lock_guard lock(mutex_);
  if (ViewRec* v = view_locked(view.id)) v->props[std::string(property)] = std::move(value);
}

std::optional<UiValue> SimDesktop::get(View view, std::string_view property) {
  std::lock_guard lock(mutex_);
  ViewRec* v = view_locked(view.id);
  if (v == nullptr) return std::nullopt;
  if (v->kind == ViewKind::window && property == "visible") return UiValue(v->visible);
  if (v->kind == ViewKind::window && property == "key") return UiValue(v->key);
  auto it = v->props.find(property);
  if (it == v->props.end()) return std::nullopt;
  return it->second;
}

void SimDesktop::add_child(View parent, View child) {
  std::lock_guard lock(mutex_);
  ViewRec* p = view_locked(parent.id);
  ViewRec* c = view_locked(child.id);
  if (p == nullptr || c == nullptr) return;
  p->children.push_back(child.id);
  c->parent = parent.id;
}

void SimDesktop::set_handler(View view, platform::UiHandler handler) {
  std::lock_guard lock(mutex_);
  if (ViewRec* v = view_locked(view.id)) v->handler = std::move(handler);
}

void SimDesktop::center(View window) {
  std::lock_guard lock(mutex_);
  ViewRec* w = view_locked(window.id);
  if (w == nullptr) return;
  Rect f = rect_prop(w->props);
  f.x = (screen.width - f.width) / 2;
  f.y = (screen.height - f.height) / 2;
  w->props["frame"] = f;
}

void SimDesktop::order_front(View window, bool make_key) {
  std::lock_guard lock(mutex_);
  ViewRec* w = view_locked(window.id);
  if (w == nullptr) return;
  w->visible = true;
  if (make_key) {
    for (auto& [id, v] : views_) v.key = false;
    w->key = true;
  }
  journal(fmt::format("ui.window.front {}", text_prop(w->props, "title")));
}

void SimDesktop::order_out(View window) {
  std::lock_guard lock(mutex_);
  ViewRec* w = view_locked(window.id);
  if (w == nullptr) return;
  w->visible = false;
  w->key = false;
  journal(fmt::format("ui.window.out {}", text_prop(w->props, "title")));
}

void SimDesktop::set_frame(View window, Rect frame) {
  std::lock_guard lock(mutex_);
  if (ViewRec* w = view_locked(window.id)) w->props["frame"] = frame;
}

Rect SimDesktop::frame(View view) {
  std::lock_guard lock(mutex_);
  ViewRec* v = view_locked(view.id);
  return v ? rect_prop(v->props) : Rect{};
}

Rect SimDesktop::content_bounds(View view) {
  std::lock_guard lock(mutex_);
  ViewRec* v = view_locked(view.id);
  if (v == nullptr) return {};
  Rect f = rect_prop(v->props);
  double h = v->kind == ViewKind::window ? std::max(0.0, f.height - title_bar) : f.height;
  return Rect{0, 0, f.width, h};
}

Rect SimDesktop::frame_for_content(View, Rect content) {
  return Rect{content.x, content.y, content.width, content.height + title_bar};
}

void SimDesktop::make_first_responder(View window, View view) {
  std::lock_guard lock(mutex_);
  if (ViewRec* w = view_locked(window.id)) w->first_responder = view.id;
}

View SimDesktop::first_responder(View window) {
  std::lock_guard lock(mutex_);
  ViewRec* w = view_locked(window.id);
  return View{w ? w->first_responder : 0};
}

void SimDesktop::set_table_source(View table, platform::TableSource source) {
  std::lock_guard lock(mutex_);
  if (ViewRec* t = view_locked(table.id)) t->source = std::make_shared<platform::TableSource>(std::move(source));
}

void SimDesktop::reload(View table) {
  std::shared_ptr<platform::TableSource> source;
  std::vector<std::string> columns;
  {
    std::lock_guard lock(mutex_);
    ViewRec* t = view_locked(table.id);
    if (t == nullptr || !t->source) return;
    source = t->source;
    for (auto c : t->children) {
      if (ViewRec* col = view_locked(c); col && col->kind == ViewKind::table_column) {
        columns.push_back(text_prop(col->props, "identifier"));
      }
    }
  }
  std::vector<std::vector<std::string>> cells;
  std::size_t rows = source->rows ? source->rows() : 0;
  cells.reserve(rows);
  for (std::size_t r = 0; r < rows; ++r) {
    auto& row = cells.emplace_back();
    for (auto& c : columns) row.push_back(source->cell ? source->cell(c, r) : std::string());
  }
  std::lock_guard lock(mutex_);
  if (ViewRec* t = view_locked(table.id)) {
    t->cells = std::move(cells);
    if (t->selected >= static_cast<std::int64_t>(t->cells.size())) t->selected = -1;
  }
}

std::vector<platform::SortDescriptor> SimDesktop::sort_descriptors(View table) {
  std::lock_guard lock(mutex_);
  ViewRec* t = view_locked(table.id);
  return t ? t->sort : std::vector<platform::SortDescriptor>{};
}

std::int64_t SimDesktop::selected_row(View table) {
  std::lock_guard lock(mutex_);
  ViewRec* t = view_locked(table.id);
  return t ? t->selected : -1;
}

void SimDesktop::select_row(View table, std::int64_t row) {
  platform::UiHandler handler;
  {
    std::lock_guard lock(mutex_);
    ViewRec* t = view_locked(table.id);
    if (t == nullptr || row < -1 || row >= static_cast<std::int64_t>(t->cells.size()) || t->selected == row) return;
    t->selected = row;
    handler = t->handler;
  }
  // The table tells its delegate at once, as the platform's tables do.
  if (handler) handler(UiEvent{UiEvent::Kind::selection_changed, table, {}, row, 0, 0});
}

void SimDesktop::scroll_row_visible(View table, std::int64_t row) {
  std::lock_guard lock(mutex_);
  if (ViewRec* t = view_locked(table.id)) t->props["visible_row"] = row;
}

void SimDesktop::field_default_locked(ViewRec& field, const UiEvent& key, Deliveries& out) {
  std::string text = text_prop(field.props, "text");
  if (key.kind == UiEvent::Kind::command) {
    if (key.text != "deleteBackward:" || text.empty()) return;
    std::size_t cut = text.size() - 1;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    text.erase(cut);
  } else {
    text += key.text;
  }
  field.props["text"] = text;
  auto handler = field.handler;
  View v{field.id};
  if (handler) out.push_back([handler, v] { handler(UiEvent{UiEvent::Kind::text_changed, v, {}, -1, 0, 0}); });
}

void SimDesktop::table_default_locked(ViewRec& table, const UiEvent& key, Deliveries& out) {
  auto n = static_cast<std::int64_t>(table.cells.size());
  if (n == 0) return;
  std::int64_t row = table.selected;
  switch (key.key_code) {
    case 125: row = row + 1; break;
    case 126: row = row - 1; break;
    case 121: row = row + 10; break;
    case 116: row = row - 10; break;
    default: return;
  }
  row = std::clamp<std::int64_t>(row, 0, n - 1);
  if (row == table.selected) return;
  table.selected = row;
  auto handler = table.handler;
  View v{table.id};
  if (handler) out.push_back([handler, v, row] { handler(UiEvent{UiEvent::Kind::selection_changed, v, {}, row, 0, 0}); });
}

void SimDesktop::forward_key(View view, const UiEvent& key) {
  Deliveries out;
  {
    std::lock_guard lock(mutex_);
    ViewRec* v = view_locked(view.id);
    if (v == nullptr) return;
    if (v->kind == ViewKind::search_field || v->kind == ViewKind::text_field) {
      field_default_locked(*v, key, out);
    } else if (v->kind == ViewKind::table_view) {
      table_default_locked(*v, key, out);
    }
  }
  for (auto& d : out) d();
}

void SimDesktop::pop_up(View menu, View) {
  std::lock_guard lock(mutex_);
  ViewRec* m = view_locked(menu.id);
  if (m == nullptr) return;
  popped_menu_ = menu.id;
  journal(fmt::format("ui.menu.popup items={}", m->children.size()));
}

std::uint64_t SimDesktop::key_window_locked() {
  for (auto& [id, v] : views_) {
    if (v.kind == ViewKind::window && v.key && v.visible) return id;
  }
  for (auto& [id, v] : views_) {
    if (v.kind == ViewKind::window && v.visible) return id;
  }
  return 0;
}

namespace {

// The field editor's command for a key, or "" when the key types its characters.
std::string field_command(std::uint16_t code) {
  switch (code) {
    case 36:
    case 76: return "insertNewline:";
    case 53: return "cancelOperation:";
    case 125: return "moveDown:";
    case 126: return "moveUp:";
    case 51: return "deleteBackward:";
    case 48: return "insertTab:";
    default: return "";
  }
}

}  // namespace

std::expected<void, std::string> SimDesktop::ui_action(std::string_view verb, std::string_view argument) {
  std::string arg(argument);
  std::string v(verb);
  // Checks what can be checked now, then acts on the main loop.
  {
    std::lock_guard lock(mutex_);
    if (v == "choose") {
      if (popped_menu_ == 0) return std::unexpected(std::string("no menu open"));
    } else if (key_window_locked() == 0) {
      return std::unexpected(std::string("no window"));
    }
  }
  auto find = [this](std::uint64_t root, auto pred) {
    std::vector<std::uint64_t> stack{root};
    while (!stack.empty()) {
      std::uint64_t id = stack.back();
      stack.pop_back();
      ViewRec* r = view_locked(id);
      if (r == nullptr) continue;
      if (pred(*r)) return id;
      for (auto it = r->children.rbegin(); it != r->children.rend(); ++it) stack.push_back(*it);
    }
    return std::uint64_t{0};
  };
  if (v != "type" && v != "key" && v != "select" && v != "double" && v != "header" && v != "click" &&
      v != "choose" && v != "close" && v != "resize") {
    return std::unexpected(std::string("unknown ui action"));
  }
  to_main([this, v, arg, find] {
    Deliveries out;
    {
      std::unique_lock lock(mutex_);
      std::uint64_t win = key_window_locked();
      ViewRec* w = view_locked(win);
      auto table_id = [&] { return find(win, [](ViewRec& r) { return r.kind == ViewKind::table_view; }); };
      auto emit = [&](ViewRec& target, UiEvent ev, std::function<void()> fallback) {
        auto handler = target.handler;
        out.push_back([handler, ev, fallback] {
          bool handled = handler ? handler(ev) : false;
          if (!handled && fallback) fallback();
        });
      };
      if (v == "type" && w) {
        ViewRec* field = view_locked(w->first_responder);
        if (field == nullptr) return;
        std::size_t i = 0;
        while (i < arg.size()) {
          std::size_t len = 1;
          auto c = static_cast<unsigned char>(arg[i]);
          if (c >= 0xF0) len = 4; else if (c >= 0xE0) len = 3; else if (c >= 0xC0) len = 2;
          UiEvent ev{UiEvent::Kind::key_down, View{field->id}, arg.substr(i, len), -1, 0, 0};
          View fv{field->id};
          out.push_back([this, fv, ev] { forward_key(fv, ev); });
          i += len;
        }
      } else if (v == "key" && w) {
        // "<code> [characters] [flags]"
        unsigned code = 0;
        std::uint64_t flags = 0;
        std::string chars;
        auto sp = arg.find(' ');
        std::from_chars(arg.data(), arg.data() + (sp == std::string::npos ? arg.size() : sp), code);
        if (sp != std::string::npos) {
          std::string rest = arg.substr(sp + 1);
          auto sp2 = rest.rfind(' ');
          if (sp2 != std::string::npos && rest.substr(sp2 + 1).starts_with("0x")) {
            flags = std::stoull(rest.substr(sp2 + 3), nullptr, 16);
            rest = rest.substr(0, sp2);
          }
          chars = rest;
        }
        ViewRec* target = view_locked(w->first_responder);
        if (target == nullptr) target = view_locked(table_id());
        if (target == nullptr) return;
        View tv{target->id};
        if (target->kind == ViewKind::search_field || target->kind == ViewKind::text_field) {
          std::string cmd = field_command(static_cast<std::uint16_t>(code));
          if (cmd.empty()) {
            UiEvent ev{UiEvent::Kind::key_down, tv, chars, -1, static_cast<std::uint16_t>(code), flags};
            out.push_back([this, tv, ev] { forward_key(tv, ev); });
          } else {
            UiEvent ev{UiEvent::Kind::command, tv, cmd, -1, static_cast<std::uint16_t>(code), flags};
            emit(*target, ev, [this, tv, ev] { forward_key(tv, ev); });
          }
        } else {
          UiEvent ev{UiEvent::Kind::key_down, tv, chars, -1, static_cast<std::uint16_t>(code), flags};
          emit(*target, ev, [this, tv, ev] { forward_key(tv, ev); });
        }
      } else if ((v == "select" || v == "double") && w) {
        ViewRec* t = view_locked(table_id());
        std::int64_t row = std::atoll(arg.c_str());
        if (t == nullptr || row < 0 || row >= static_cast<std::int64_t>(t->cells.size())) return;
        View tv{t->id};
        if (t->selected != row) {
          t->selected = row;
          emit(*t, UiEvent{UiEvent::Kind::selection_changed, tv, {}, row, 0, 0}, nullptr);
        }
        if (v == "double") emit(*t, UiEvent{UiEvent::Kind::double_click, tv, {}, row, 0, 0}, nullptr);
      } else if (v == "header" && w) {
        ViewRec* t = view_locked(table_id());
        if (t == nullptr) return;
        for (auto c : t->children) {
          ViewRec* col = view_locked(c);
          if (col == nullptr || text_prop(col->props, "identifier") != arg) continue;
          std::string key = text_prop(col->props, "sort_key");
          if (key.empty()) key = arg;
          bool asc = true;
          if (auto it = col->props.find("sort_ascending"); it != col->props.end()) {
            if (auto* b = std::get_if<bool>(&it->second)) asc = *b;
          }
          if (!t->sort.empty() && t->sort.front().key == key) {
            t->sort.front().ascending = !t->sort.front().ascending;
          } else {
            std::erase_if(t->sort, [&](auto& d) { return d.key == key; });
            t->sort.insert(t->sort.begin(), platform::SortDescriptor{key, asc});
          }
          journal(fmt::format("ui.sort {} {}", key, t->sort.front().ascending ? "ascending" : "descending"));
          emit(*t, UiEvent{UiEvent::Kind::sort_changed, View{t->id}, key, -1, 0, 0}, nullptr);
          break;
        }
      } else if (v == "click" && w) {
        std::uint64_t b = find(win, [&](ViewRec& r) {
          return r.kind == ViewKind::button && (text_prop(r.props, "title") == arg || text_prop(r.props, "identifier") == arg);
        });
        if (ViewRec* button = view_locked(b)) emit(*button, UiEvent{UiEvent::Kind::action, View{b}, {}, -1, 0, 0}, nullptr);
      } else if (v == "choose") {
        ViewRec* menu = view_locked(popped_menu_);
        if (menu == nullptr) return;
        for (auto c : menu->children) {
          ViewRec* item = view_locked(c);
          if (item == nullptr) continue;
          std::int64_t tag = -1;
          if (auto it = item->props.find("tag"); it != item->props.end()) {
            if (auto* i = std::get_if<std::int64_t>(&it->second)) tag = *i;
          }
          if (text_prop(item->props, "title") == arg || std::to_string(tag) == arg) {
            popped_menu_ = 0;
            journal(fmt::format("ui.menu.choose {}", text_prop(item->props, "title")));
            ViewRec& target = item->handler ? *item : *menu;
            emit(target, UiEvent{UiEvent::Kind::action, View{c}, {}, tag, 0, 0}, nullptr);
            break;
          }
        }
      } else if (v == "close" && w) {
        w->visible = false;
        w->key = false;
        journal(fmt::format("ui.window.close {}", text_prop(w->props, "title")));
        emit(*w, UiEvent{UiEvent::Kind::closed, View{win}, {}, -1, 0, 0}, nullptr);
      } else if (v == "resize" && w) {
        double width = 0, height = 0;
        if (std::sscanf(arg.c_str(), "%lf %lf", &width, &height) != 2) return;
        Rect f = rect_prop(w->props);
        f.y += f.height - height;
        f.width = width;
        f.height = height;
        w->props["frame"] = f;
        emit(*w, UiEvent{UiEvent::Kind::resized, View{win}, {}, -1, 0, 0}, nullptr);
      }
    }
    for (auto& d : out) d();
  });
  return {};
}

void SimDesktop::ui_dump_locked(std::string& out, std::uint64_t id, int depth) {
  ViewRec* v = view_locked(id);
  if (v == nullptr) return;
  out += std::string(static_cast<std::size_t>(depth) * 2, ' ');
  out += kind_name(v->kind);
  if (v->kind == ViewKind::window) out += fmt::format(" visible={} key={}", v->visible ? 1 : 0, v->key ? 1 : 0);
  if (v->kind == ViewKind::window && v->first_responder != 0) {
    ViewRec* fr = view_locked(v->first_responder);
    out += fmt::format(" first_responder={}", fr ? kind_name(fr->kind) : "?");
  }
  for (auto& [k, val] : v->props) out += fmt::format(" {}={}", k, prop_text(val));
  if (v->kind == ViewKind::table_view) {
    out += fmt::format(" rows={} selected={}", v->cells.size(), v->selected);
    for (auto& d : v->sort) out += fmt::format(" sort={}:{}", d.key, d.ascending ? "asc" : "desc");
  }
  out += '\n';
  for (auto c : v->children) ui_dump_locked(out, c, depth + 1);
  if (v->kind == ViewKind::table_view) {
    for (std::size_t r = 0; r < v->cells.size(); ++r) {
      out += std::string(static_cast<std::size_t>(depth + 1) * 2, ' ') + fmt::format("row {}:", r);
      for (auto& cell : v->cells[r]) out += " | " + journal_escape(cell);
      out += '\n';
    }
  }
}

std::string SimDesktop::ui_text() {
  std::lock_guard lock(mutex_);
  std::string out = fmt::format("app hidden={} pasteboard={}\n", hidden_ ? 1 : 0,
                                pasteboard_ ? "\"" + journal_escape(*pasteboard_) + "\"" : std::string("-"));
  for (auto& [id, v] : views_) {
    if (v.kind == ViewKind::window) ui_dump_locked(out, id, 0);
  }
  if (popped_menu_ != 0) {
    out += "popped ";
    ui_dump_locked(out, popped_menu_, 0);
  }
  return out;
}

}  // namespace zimbrel::sim
