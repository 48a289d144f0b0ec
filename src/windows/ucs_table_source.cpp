/*
 * Filters, ranks and sorts UCS rows for the browser table and drives its selection, detail line
 * and clipboard copy. all_rows_ is shared and never changed; rows_ holds indices into it, which
 * the search yields and the sort reorders, and shown() maps a table row through them. refresh() is
 * the one path that rebuilds rows_, then reloads the table and resets the selection and detail
 * line; table and search-field events call into it or into the selection helpers.
 */
#include "windows/ucs_table_source.hpp"

#include <algorithm>

#include "platform/platform.hpp"
#include "windows/standard_order.hpp"
#include "windows/ucs_window_state.hpp"

namespace zimbrel::windows {

using platform::UiEvent;

UCSTableSource::UCSTableSource(UCSBrowser& browser, Rows rows) : browser_(browser) { set_all_rows(std::move(rows)); }

void UCSTableSource::set_all_rows(Rows rows) {
  // A null set becomes an empty one, so all_rows_ is never null. The search index and the cached
  // keys belonged to the old rows, so they are rebuilt or dropped. rows_ stays empty until the
  // next refresh, while the query and the sort survive.
  all_rows_ = rows ? std::move(rows) : std::make_shared<const std::vector<ucs::ucs::TextRow>>();
  search_ = ucs::ucs::SearchTable(*all_rows_);
  sort_keys_.assign(ucs::ucs::searched_columns, {});
  rows_.clear();
}

int UCSTableSource::column_index(std::string_view identifier) {
  if (identifier == "catid") return 0;
  if (identifier == "category") return 1;
  if (identifier == "subcategory") return 2;
  return 3;
}

const std::vector<std::string>& UCSTableSource::sort_keys(int column) {
  auto& keys = sort_keys_[static_cast<std::size_t>(column)];
  // Keys are made for every row the first time a column is sorted and reused after that. They are
  // indexed like all_rows_, so the indices in rows_ look them up directly.
  if (keys.empty() && !all_rows_->empty()) {
    keys.reserve(all_rows_->size());
    for (const auto& row : *all_rows_) keys.push_back(standard_sort_key(row[static_cast<std::size_t>(column)]));
  }
  return keys;
}

void UCSTableSource::refresh() {
  auto& tk = platform::get().toolkit;
  // Search and ranking, then the sort the user chose (rows that compare equal keep their rank).
  rows_ = search_.search(query_);
  // sort_column_ stays -1 until the first sort event, so until then the search's ranking is the
  // order.
  if (sort_column_ >= 0) {
    const auto& keys = sort_keys(sort_column_);
    if (sort_ascending_) {
      std::stable_sort(rows_.begin(), rows_.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    } else {
      std::stable_sort(rows_.begin(), rows_.end(), [&](std::size_t a, std::size_t b) { return keys[b] < keys[a]; });
    }
  }
  tk.reload(browser_.table);
  // A minimal browser expands only while a non-empty query has results; otherwise it stays
  // expanded.
  browser_.set_expanded(!browser_.minimal || (!query_.empty() && !rows_.empty()));
  if (!rows_.empty()) {
    select(0);
    tk.scroll_row_visible(browser_.table, 0);
  }
  update_detail();
  autocopy_selection();
}

void UCSTableSource::select(std::int64_t row) {
  auto& tk = platform::get().toolkit;
  // A selection that does not change tells nobody; one that does tells this delegate.
  tk.select_row(browser_.table, row);
}

void UCSTableSource::update_detail() {
  auto& tk = platform::get().toolkit;
  std::int64_t sel = tk.selected_row(browser_.table);
  // No selection (-1), or a selection past the end of the list, clears the line.
  if (sel < 0 || static_cast<std::size_t>(sel) >= row_count()) {
    tk.set(browser_.detail, platform::prop::attributed_text, {});
    return;
  }
  // Shows field 0, the CatID, in semibold monospace, followed by field 4 in the secondary color.
  const auto& row = shown(static_cast<std::size_t>(sel));
  tk.set(browser_.detail, platform::prop::attributed_text,
         {{row[0], "monospaced-semibold", "label"}, {": " + row[4], "system", "secondary-label"}});
}

void UCSTableSource::copy_catid(std::size_t row) {
  auto& shell = platform::get().shell;
  std::string text = shown(row)[0];
  if (browser_.add_underscore) text += '_';
  shell.clear_pasteboard();
  shell.set_pasteboard_string(text);
}

void UCSTableSource::autocopy_selection() {
  // Copying needs both the setting and a query, so the reset to an empty search never touches the
  // clipboard.
  if (!browser_.autocopy || query_.empty()) return;
  std::int64_t sel = platform::get().toolkit.selected_row(browser_.table);
  if (sel < 0 || static_cast<std::size_t>(sel) >= row_count()) return;
  copy_catid(static_cast<std::size_t>(sel));
}

void UCSTableSource::commit() {
  std::int64_t sel = platform::get().toolkit.selected_row(browser_.table);
  // With no selection, -1 falls to 0, so Return commits the first row.
  std::size_t chosen = sel > 0 ? static_cast<std::size_t>(sel) : 0;
  if (chosen >= row_count()) return;
  copy_catid(chosen);
  platform::get().toolkit.order_out(browser_.window);
  platform::get().shell.hide();
}

platform::TableSource UCSTableSource::table_source() {
  return {[this] { return row_count(); },
          [this](std::string_view column, std::size_t row) {
            return row < row_count() ? shown(row)[static_cast<std::size_t>(column_index(column))] : std::string();
          }};
}

bool UCSTableSource::table_event(const UiEvent& event) {
  auto& tk = platform::get().toolkit;
  switch (event.kind) {
    case UiEvent::Kind::selection_changed:
      update_detail();
      autocopy_selection();
      return true;
    case UiEvent::Kind::sort_changed: {
      auto descriptors = tk.sort_descriptors(browser_.table);
      // Only the first descriptor counts; an empty list is still reported as handled.
      if (descriptors.empty()) return true;
      sort_column_ = column_index(descriptors.front().key);
      sort_ascending_ = descriptors.front().ascending;
      refresh();
      return true;
    }
    case UiEvent::Kind::double_click: commit(); return true;
    default: return false;
  }
}

bool UCSTableSource::search_event(const UiEvent& event) {
  auto& tk = platform::get().toolkit;
  if (event.kind == UiEvent::Kind::text_changed) {
    query_ = tk.get(browser_.search, platform::prop::text).value_or("");
    refresh();
    return true;
  }
  if (event.kind != UiEvent::Kind::command) return false;
  if (event.text == "insertNewline:") {
    commit();
    return true;
  }
  if (event.text == "cancelOperation:") {
    // Escape clears a non-empty search first and hides the browser only when the field is already
    // empty.
    if (!tk.get(browser_.search, platform::prop::text).value_or("").empty()) {
      tk.set(browser_.search, platform::prop::text, "");
      query_.clear();
      refresh();
    } else {
      tk.order_out(browser_.window);
      platform::get().shell.hide();
    }
    return true;
  }
  if (event.text == "moveDown:" || event.text == "moveUp:") {
    if (rows_.empty()) return true;
    std::int64_t row = tk.selected_row(browser_.table) + (event.text == "moveDown:" ? 1 : -1);
    // The new row is clamped to the list. From no selection (-1), moveDown gives 0, and moveUp
    // gives -2, which clamps to 0. At the last row, moveDown stays there.
    row = std::clamp<std::int64_t>(row, 0, static_cast<std::int64_t>(rows_.size()) - 1);
    select(row);
    tk.scroll_row_visible(browser_.table, row);
    update_detail();
    autocopy_selection();
    return true;
  }
  return false;
}

}  // namespace zimbrel::windows
