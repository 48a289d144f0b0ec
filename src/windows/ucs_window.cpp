/*
 * Builds the UCS browser once per process and refreshes it on later shows. show_ucs_window posts a
 * Show through LatestShow. On the main thread, show_now copies the language list and settings into
 * the single UCSBrowser and either creates the window or swaps in new rows. reset() then empties
 * the search and brings the browser to the front. The controls send their events to
 * UCSTableSource, while UCSBrowser itself only lays out the controls and collapses or expands the
 * window.
 */
#include "windows/ucs_window.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "base/never_destroyed.hpp"
#include "base/utf8.hpp"
#include "platform/platform.hpp"
#include "vocab/event_tap/keys.hpp"
#include "windows/latest_show.hpp"
#include "windows/table_columns.hpp"
#include "windows/ucs_table_source.hpp"
#include "windows/ucs_window_state.hpp"

namespace zimbrel::windows {

using platform::Rect;
using platform::UiEvent;
using platform::ViewKind;
namespace prop = platform::prop;
using ucs::ucs::TextRow;

namespace {

// content_height less 70 is the table's height, leaving a top strip for the button, search field
// and detail line; collapsed_height keeps only the button and the search field.
constexpr double content_width = 800;
constexpr double content_height = 480;
constexpr double collapsed_height = 44;

std::string text_of(const char* text) { return text != nullptr ? std::string(text) : std::string(); }

// Copies each row's five texts into an owned TextRow in the order catid, category, subcategory,
// synonyms, explanation. column_index and the detail line index into this order, and a null text
// becomes empty.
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

// The browser, made by the first show and kept for the process.
UCSBrowser* g_browser = nullptr;

// languages[i] holds the flag at 0 and the name at 1. An out-of-range language gets an empty
// string that lasts, because the result is returned by reference.
const std::string& flag_of(const UCSBrowser& b, int language) {
  static base::NeverDestroyed<std::string> none;
  if (language < 0 || static_cast<std::size_t>(language) >= b.languages.size()) return *none;
  return b.languages[static_cast<std::size_t>(language)][0];
}

// Another language picked in the language menu: its rows, the same search and sort.
void choose_language(UCSBrowser& b, std::int64_t tag) {
  std::size_t count = 0;
  const ucs::ucs::Row* rows = ucs::ucs::ucs_rows_for_language(static_cast<int>(tag), &count);
  // A language with no rows leaves the browser as it was.
  if (rows == nullptr) return;
  b.language = static_cast<int>(tag);
  platform::get().toolkit.set(b.flag_button, prop::title, flag_of(b, b.language));
  // set_all_rows keeps the query and the sort, so the refresh re-runs them on the new rows.
  // rows_of is updated so that the next show can tell whether its rows differ.
  b.source->set_all_rows(copy_rows(rows, count));
  b.rows_of = rows;
  b.source->refresh();  // the query and the sort stay
}

// The language menu under the language button: one item per language, the current one checked.
void show_language_menu(UCSBrowser& b) {
  auto& tk = platform::get().toolkit;
  auto menu = tk.make<ViewKind::menu>();
  // A fresh menu is built on each click, so the check mark follows b.language; each item's tag is
  // its index into languages.
  for (std::size_t i = 0; i < b.languages.size(); ++i) {
    auto item = tk.make<ViewKind::menu_item>();
    tk.set(item, prop::title, b.languages[i][0] + "   " + b.languages[i][1]);
    tk.set(item, prop::tag, static_cast<std::int64_t>(i));
    tk.set(item, prop::key_equivalent, "");
    tk.set(item, prop::state,
           static_cast<std::int64_t>(static_cast<int>(i) == b.language ? platform::CheckState::on
                                                                       : platform::CheckState::off));
    tk.set_handler(item, [&b](const UiEvent& e) {
      if (e.kind != UiEvent::Kind::action) return false;
      choose_language(b, e.row);
      return true;
    });
    tk.add_child(menu, item);
  }
  tk.pop_up(menu, b.flag_button);
}

// The table's own key handling: Return and Enter commit, Escape hides, the arrows and page
// keys move the selection, and a typed character goes to the search field.
bool table_key_down(UCSBrowser& b, const UiEvent& e) {
  auto& tk = platform::get().toolkit;
  using event_tap::keys::Code;
  using event_tap::keys::code_value;
  // Return, Enter and Escape act here. The arrow and page keys return unhandled, so the table
  // moves its own selection.
  switch (e.key_code) {
    case code_value(Code::return_key):
    case code_value(Code::keypad_enter): b.source->commit(); return true;
    case code_value(Code::escape):
      tk.order_out(b.window);
      platform::get().shell.hide();
      return true;
    case code_value(Code::page_up):
    case code_value(Code::page_down):
    case code_value(Code::down):
    case code_value(Code::up): return false;
    default: break;
  }
  char32_t first = 0;
  // A decode that reads no bytes leaves first at 0, which the test below rejects.
  if (!e.text.empty() && utf8::decode(e.text, 0, first) == 0) first = 0;
  constexpr std::uint64_t command_or_control = platform::flag_command | platform::flag_control;
  // Only typed text is forwarded. An empty text, a first character outside 0x20 to 0xF6FF, or a
  // held Command or Control key returns unhandled. Focus moves to the search field first, so the
  // forwarded key lands in it.
  if (e.text.empty() || first < 0x20 || first > 0xF6FF || (e.flags & command_or_control) != 0) return false;
  tk.make_first_responder(b.window, b.search);
  tk.forward_key(b.search, e);
  return true;
}

void create_window(UCSBrowser& b, UCSTableSource::Rows rows) {
  auto& tk = platform::get().toolkit;
  auto& shell = platform::get().shell;
  // An app that is already regular keeps its policy; any other is made accessory.
  if (shell.activation_policy() != platform::ActivationPolicy::regular) {
    shell.set_activation_policy(platform::ActivationPolicy::accessory);
  }
  // The source is made before the controls, since the handlers below reach it through b.source.
  b.source = std::make_unique<UCSTableSource>(b, std::move(rows));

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
  tk.set(button, prop::title, flag_of(b, b.language));
  tk.set(button, prop::font, "system 16");
  tk.set(button, prop::tooltip, "Choose language");
  tk.set_handler(button, [&b](const UiEvent& e) {
    if (e.kind != UiEvent::Kind::action) return false;
    show_language_menu(b);
    return true;
  });

  auto search = tk.make<ViewKind::search_field>();
  tk.set(search, prop::placeholder, "Search CatID, category, subcategory, or synonyms");
  tk.set(search, prop::sends_whole_search_string, false);
  tk.set(search, prop::sends_search_string_immediately, true);
  tk.set_handler(search, [&b](const UiEvent& e) { return b.source->search_event(e); });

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
  // Only the width follows the scroll view; layout_content sets the heights when the window is
  // resized.
  tk.set(table, prop::autoresizing_mask, platform::autoresize::width);
  tk.set_table_source(table, b.source->table_source());
  tk.set_handler(table, [&b](const UiEvent& e) {
    if (e.kind == UiEvent::Kind::key_down) return table_key_down(b, e);
    return b.source->table_event(e);
  });
  tk.add_child(scroll, table);

  tk.add_child(content, button);
  tk.add_child(content, search);
  tk.add_child(content, detail);
  tk.add_child(content, scroll);
  tk.add_child(window, content);
  tk.make_first_responder(window, search);

  b.window = window;
  b.content = content;
  b.table = table;
  b.search = search;
  b.flag_button = button;
  b.detail = detail;
  b.scroll = scroll;
  // The window starts expanded. The refresh in reset collapses it when the browser is minimal and
  // the query is empty.
  b.expanded = true;
  b.expanded_height = content_height;
  tk.set_handler(window, [&b](const UiEvent& e) {
    if (e.kind != UiEvent::Kind::resized) return false;
    b.layout_content();
    // The height is recorded only while the window is expanded, so expanding again restores the
    // height the user last gave it.
    if (b.expanded) b.expanded_height = platform::get().toolkit.content_bounds(b.window).height;
    return true;
  });
  b.layout_content();
}

// Empties the search, refreshes, and brings the browser to the front with focus in the search.
void reset(UCSBrowser& b) {
  auto& tk = platform::get().toolkit;
  // Clears both the field's text and the source's query, so they agree before the refresh.
  tk.set(b.search, prop::text, "");
  b.source->set_query("");
  b.source->refresh();
  tk.make_first_responder(b.window, b.search);
  tk.order_front(b.window, true);
  platform::get().shell.activate_ignoring_other_apps();
}

// One show as requested: the compiled-in rows and language entries, not copies of them.
struct Show {
  // The pointers are stored as given, so the rows and language entries must stay valid until the
  // show runs on the main thread.
  const ucs::ucs::Row* rows;
  std::size_t n_rows;
  const ucs::ucs::LanguageEntry* languages;
  std::size_t n_languages;
  std::int32_t language;
  bool autocopy;
  bool add_underscore;
  bool minimal;
};

// On the main thread: creates the browser at the first show, or gives it the show's rows, then
// resets it. Rows the browser already has (the same language's) are kept as they are.
void show_now(Show& show) {
  const bool first = g_browser == nullptr;
  if (first) g_browser = new UCSBrowser();
  UCSBrowser& b = *g_browser;
  b.languages.clear();
  b.languages.reserve(show.n_languages);
  for (std::size_t i = 0; i < show.n_languages; ++i)
    b.languages.push_back({text_of(show.languages[i].flag), text_of(show.languages[i].name)});
  b.language = show.language;
  b.autocopy = show.autocopy;
  b.add_underscore = show.add_underscore;
  b.minimal = show.minimal;
  if (first) {
    create_window(b, copy_rows(show.rows, show.n_rows));
  } else {
    // Rows are copied again only when the pointer or the count differs, so repeated shows of one
    // language reuse the copied rows and their cached sort keys.
    if (show.rows != b.rows_of || b.source->all_rows()->size() != show.n_rows)
      b.source->set_all_rows(copy_rows(show.rows, show.n_rows));
    platform::get().toolkit.set(b.flag_button, prop::title, flag_of(b, b.language));
  }
  // This is set on both paths, so choose_language and the next show compare against the rows now
  // held.
  b.rows_of = show.rows;
  reset(b);
}

// The browser's show waiting for the main thread.
LatestShow<Show>& showing() {
  // The main queue may still run it while the process exits.
  static base::NeverDestroyed<LatestShow<Show>> latest(&show_now);
  return *latest;
}

}  // namespace

UCSBrowser::UCSBrowser() = default;
UCSBrowser::~UCSBrowser() = default;

void UCSBrowser::layout_content() {
  auto& tk = platform::get().toolkit;
  // Controls are placed from the content's top edge. At 800 by 480, the button sits at y 444, the
  // search field spans x 64 to 790, and the detail line is at y 416. The table fills the lower 410
  // points, and at the collapsed height of 44 its height clamps to 0.
  Rect b = tk.content_bounds(window);
  const double w = b.width;
  const double h = b.height;
  tk.set(content, prop::frame, b);
  tk.set(flag_button, prop::frame, Rect{10, h - 36, 46, 28});
  tk.set(search, prop::frame, Rect{64, h - 34, w - 74, 24});
  tk.set(detail, prop::frame, Rect{10, h - 64, w - 20, 20});
  tk.set(scroll, prop::frame, Rect{0, 0, w, std::max(0.0, h - 70)});
}

void UCSBrowser::set_expanded(bool expand) {
  // A repeated request returns early, so refresh can call this every time.
  if (expand == expanded) return;
  auto& tk = platform::get().toolkit;
  expanded = expand;
  tk.set(detail, prop::hidden, !expand);
  tk.set(scroll, prop::hidden, !expand);
  // The frame is resized while old.y + old.height stays fixed. For example, a frame at y 300 with
  // height 500, fitted to height 100, moves to y 700, so the edge at y 800 stays put.
  const double target = expand ? expanded_height : collapsed_height;
  Rect old = tk.frame(window);
  Rect bounds = tk.content_bounds(window);
  Rect fitted = tk.frame_for_content(window, Rect{0, 0, bounds.width, target});
  tk.set_frame(window, Rect{old.x, old.y + old.height - fitted.height, old.width, fitted.height});
  layout_content();
}

void show_ucs_window(const ucs::ucs::Row* rows, std::size_t n_rows, const ucs::ucs::LanguageEntry* languages,
                     std::size_t n_languages, std::int32_t language, bool autocopy, bool add_underscore, bool minimal) {
  // Returns at once; a show still waiting on the main queue is replaced by this one.
  showing().post({rows, n_rows, languages, n_languages, language, autocopy, add_underscore, minimal});
}

}  // namespace zimbrel::windows
