#include "windows/ucs_window.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "base/memory_trim.hpp"
#include "base/utf8.hpp"
#include "platform/platform.hpp"
#include "vocab/event_tap/keys.hpp"
#include "windows/table_columns.hpp"
#include "windows/ucs_table_source.hpp"
#include "windows/ucs_window_state.hpp"

namespace zimbrel::windows {

using platform::Rect;
using platform::UiEvent;
using platform::ViewKind;
namespace prop = platform::prop;
using ucs::ucs::TextRow;

platform::WindowView g_ucs_window;
std::shared_ptr<UCSTableSource> g_ucs_source;
platform::TableView g_ucs_table;
platform::SearchField g_ucs_search;
platform::ButtonView g_ucs_flag_button;
platform::TextField g_ucs_detail;
platform::ScrollView g_ucs_scroll;
std::vector<std::array<std::string, 2>> g_ucs_languages;
int g_ucs_language = 0;
bool g_ucs_autocopy = false;
bool g_ucs_add_underscore = false;
bool g_ucs_minimal = false;
bool g_ucs_expanded = true;
double g_ucs_expanded_height = 480;

namespace {

platform::PlainView g_ucs_content;  // the window's content view

constexpr double content_width = 800;
constexpr double content_height = 480;
constexpr double collapsed_height = 44;

std::string text_of(const char* text) { return text != nullptr ? std::string(text) : std::string(); }

UCSTableSource::Rows copy_rows(const ucs::ucs::Row* rows, std::size_t n) {
  auto out = std::make_shared<std::vector<TextRow>>();
  out->reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const auto& r = rows[i];
    out->push_back(
        {text_of(r.catid), text_of(r.category), text_of(r.subcategory), text_of(r.synonyms), text_of(r.explanation)});
  }
  return out;
}

const std::string& flag_of(int language) {
  static const std::string none;
  if (language < 0 || static_cast<std::size_t>(language) >= g_ucs_languages.size()) return none;
  return g_ucs_languages[static_cast<std::size_t>(language)][0];
}

// Another language picked in the language menu: its rows, the same search and sort.
void choose_language(std::int64_t tag) {
  std::size_t count = 0;
  const ucs::ucs::Row* rows = ucs::ucs::ucs_rows_for_language(static_cast<int>(tag), &count);
  if (rows == nullptr) return;
  g_ucs_language = static_cast<int>(tag);
  platform::get().toolkit.set(g_ucs_flag_button, prop::title, flag_of(g_ucs_language));
  g_ucs_source->set_all_rows(copy_rows(rows, count));
  g_ucs_source->refresh();  // the query and the sort stay
}

// The language menu under the language button: one item per language, the current one checked.
void show_language_menu() {
  auto& tk = platform::get().toolkit;
  auto menu = tk.make<ViewKind::menu>();
  for (std::size_t i = 0; i < g_ucs_languages.size(); ++i) {
    auto item = tk.make<ViewKind::menu_item>();
    tk.set(item, prop::title, g_ucs_languages[i][0] + "   " + g_ucs_languages[i][1]);
    tk.set(item, prop::tag, static_cast<std::int64_t>(i));
    tk.set(item, prop::key_equivalent, "");
    tk.set(item, prop::state,
           static_cast<std::int64_t>(static_cast<int>(i) == g_ucs_language ? platform::CheckState::on
                                                                           : platform::CheckState::off));
    tk.set_handler(item, [](const UiEvent& e) {
      if (e.kind != UiEvent::Kind::action) return false;
      choose_language(e.row);
      return true;
    });
    tk.add_child(menu, item);
  }
  tk.pop_up(menu, g_ucs_flag_button);
}

// The table's own key handling: Return and Enter commit, Escape hides, the arrows and page
// keys move the selection, and a typed character goes to the search field.
bool table_key_down(const UiEvent& e) {
  auto& tk = platform::get().toolkit;
  using event_tap::keys::Code;
  using event_tap::keys::code_value;
  switch (e.key_code) {
    case code_value(Code::return_key):
    case code_value(Code::keypad_enter): g_ucs_source->commit(); return true;
    case code_value(Code::escape):
      tk.order_out(g_ucs_window);
      platform::get().shell.hide();
      return true;
    case code_value(Code::page_up):
    case code_value(Code::page_down):
    case code_value(Code::down):
    case code_value(Code::up): return false;
    default: break;
  }
  char32_t first = 0;
  if (!e.text.empty() && utf8::decode(e.text, 0, first) == 0) first = 0;
  constexpr std::uint64_t command_or_control = platform::flag_command | platform::flag_control;
  if (e.text.empty() || first < 0x20 || first > 0xF6FF || (e.flags & command_or_control) != 0) return false;
  tk.make_first_responder(g_ucs_window, g_ucs_search);
  tk.forward_key(g_ucs_search, e);
  return true;
}

void create_window(UCSTableSource::Rows rows) {
  auto& tk = platform::get().toolkit;
  auto& shell = platform::get().shell;
  if (shell.activation_policy() != platform::ActivationPolicy::regular) {
    shell.set_activation_policy(platform::ActivationPolicy::accessory);
  }
  g_ucs_source = std::make_shared<UCSTableSource>(std::move(rows));

  auto window = tk.make<ViewKind::window>();
  tk.set(window, prop::style_mask,
         platform::window_style::titled | platform::window_style::closable | platform::window_style::resizable);
  tk.set(window, prop::released_when_closed, false);
  tk.set(window, prop::title, "Universal Category System");
  tk.set_frame(window, tk.frame_for_content(window, Rect{0, 0, content_width, content_height}));
  tk.center(window);

  auto content = tk.make<ViewKind::view>();
  tk.set(content, prop::frame, Rect{0, 0, content_width, content_height});

  auto button = tk.make<ViewKind::button>();
  tk.set(button, prop::bezel_style, platform::bezel::rounded);
  tk.set(button, prop::title, flag_of(g_ucs_language));
  tk.set(button, prop::font, "system 16");
  tk.set(button, prop::tooltip, "Choose language");
  tk.set_handler(button, [](const UiEvent& e) {
    if (e.kind != UiEvent::Kind::action) return false;
    show_language_menu();
    return true;
  });

  auto search = tk.make<ViewKind::search_field>();
  tk.set(search, prop::placeholder, "Search CatID, category, subcategory, or synonyms");
  tk.set(search, prop::sends_whole_search_string, false);
  tk.set(search, prop::sends_search_string_immediately, true);
  tk.set_handler(search, [](const UiEvent& e) { return g_ucs_source->search_event(e); });

  auto detail = tk.make<ViewKind::text_field>();
  tk.set(detail, prop::bezeled, false);
  tk.set(detail, prop::draws_background, false);
  tk.set(detail, prop::editable, false);
  tk.set(detail, prop::selectable, true);
  tk.set(detail, prop::line_break_mode, platform::line_break::truncating_tail);

  auto scroll = tk.make<ViewKind::scroll_view>();
  tk.set(scroll, prop::frame, Rect{0, 0, content_width, content_height - 70});
  tk.set(scroll, prop::has_vertical_scroller, true);
  tk.set(scroll, prop::autohides_scrollers, true);

  // clang-format off
  constexpr Column columns[] = {
      {"catid", "CatID", 110, 110, 110, "monospaced"},
      {"category", "Category", 110, 110, 110, "system"},
      {"subcategory", "Subcategory", 200, 200, 200, "system"},
      {"synonyms", "Synonyms", 380, 80, 1e9, "system"},
  };
  // clang-format on
  auto table = make_table(tk, scroll, columns);
  tk.set(table, prop::autoresizing_mask, platform::autoresize::width);
  tk.set_table_source(table, g_ucs_source->table_source());
  tk.set_handler(table, [](const UiEvent& e) {
    if (e.kind == UiEvent::Kind::key_down) return table_key_down(e);
    return g_ucs_source->table_event(e);
  });
  tk.add_child(scroll, table);

  tk.add_child(content, button);
  tk.add_child(content, search);
  tk.add_child(content, detail);
  tk.add_child(content, scroll);
  tk.add_child(window, content);
  tk.make_first_responder(window, search);

  g_ucs_window = window;
  g_ucs_content = content;
  g_ucs_table = table;
  g_ucs_search = search;
  g_ucs_flag_button = button;
  g_ucs_detail = detail;
  g_ucs_scroll = scroll;
  g_ucs_expanded = true;
  g_ucs_expanded_height = content_height;
  tk.set_handler(window, [](const UiEvent& e) {
    if (e.kind != UiEvent::Kind::resized) return false;
    ucs_layout_content();
    if (g_ucs_expanded) g_ucs_expanded_height = platform::get().toolkit.content_bounds(g_ucs_window).height;
    return true;
  });
  ucs_layout_content();
}

// Empties the search, refreshes, and brings the browser to the front with focus in the search.
void reset() {
  auto& tk = platform::get().toolkit;
  tk.set(g_ucs_search, prop::text, "");
  g_ucs_source->set_query("");
  g_ucs_source->refresh();
  tk.make_first_responder(g_ucs_window, g_ucs_search);
  tk.order_front(g_ucs_window, true);
  platform::get().shell.activate_ignoring_other_apps();
}

}  // namespace

void ucs_layout_content() {
  auto& tk = platform::get().toolkit;
  Rect b = tk.content_bounds(g_ucs_window);
  const double w = b.width;
  const double h = b.height;
  tk.set(g_ucs_content, prop::frame, b);
  tk.set(g_ucs_flag_button, prop::frame, Rect{10, h - 36, 46, 28});
  tk.set(g_ucs_search, prop::frame, Rect{64, h - 34, w - 74, 24});
  tk.set(g_ucs_detail, prop::frame, Rect{10, h - 64, w - 20, 20});
  tk.set(g_ucs_scroll, prop::frame, Rect{0, 0, w, std::max(0.0, h - 70)});
}

void ucs_set_expanded(bool expanded) {
  if (expanded == g_ucs_expanded) return;
  auto& tk = platform::get().toolkit;
  g_ucs_expanded = expanded;
  tk.set(g_ucs_detail, prop::hidden, !expanded);
  tk.set(g_ucs_scroll, prop::hidden, !expanded);
  const double target = expanded ? g_ucs_expanded_height : collapsed_height;
  Rect old = tk.frame(g_ucs_window);
  Rect content = tk.content_bounds(g_ucs_window);
  Rect fitted = tk.frame_for_content(g_ucs_window, Rect{0, 0, content.width, target});
  tk.set_frame(g_ucs_window, Rect{old.x, old.y + old.height - fitted.height, old.width, fitted.height});
  ucs_layout_content();
}

void show_ucs_window(const ucs::ucs::Row* rows, std::size_t n_rows, const ucs::ucs::LanguageEntry* languages,
                     std::size_t n_languages, std::int32_t language, bool autocopy, bool add_underscore, bool minimal) {
  // Copied on the caller's thread; the texts passed in are not kept.
  auto copied = copy_rows(rows, n_rows);
  std::vector<std::array<std::string, 2>> entries;
  entries.reserve(n_languages);
  for (std::size_t i = 0; i < n_languages; ++i)
    entries.push_back({text_of(languages[i].flag), text_of(languages[i].name)});

  // The block counts as work in progress until it is gone, its copies with it (captures end in
  // reverse order).
  platform::get().shell.post_main([in_use = base::HeapUse(), copied = std::move(copied), entries = std::move(entries),
                                   language, autocopy, add_underscore, minimal]() mutable {
    g_ucs_languages = std::move(entries);
    g_ucs_language = language;
    g_ucs_autocopy = autocopy;
    g_ucs_add_underscore = add_underscore;
    g_ucs_minimal = minimal;
    if (g_ucs_window) {
      g_ucs_source->set_all_rows(std::move(copied));
      platform::get().toolkit.set(g_ucs_flag_button, prop::title, flag_of(g_ucs_language));
    } else {
      create_window(std::move(copied));
    }
    reset();
  });
}

}  // namespace zimbrel::windows
