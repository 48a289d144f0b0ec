/*
 * Builds a toolkit table that fills a scroll view's content, with one column per spec, in order.
 * The caller still sets the data source and handler and adds the table to the scroll view.
 */
#include "windows/table_columns.hpp"

namespace zimbrel::windows {

using platform::ViewKind;
namespace prop = platform::prop;

platform::TableView make_table(platform::Toolkit& tk, platform::ScrollView scroll, std::span<const Column> columns) {
  auto table = tk.make<ViewKind::table_view>();
  tk.set(table, prop::frame, tk.content_bounds(scroll));
  tk.set(table, prop::alternating_rows, true);
  tk.set(table, prop::column_autoresizing, platform::column_resize::last_column_only);
  tk.set(table, prop::multiple_selection, false);
  for (const auto& c : columns) {
    auto column = tk.make<ViewKind::table_column>();
    tk.set(column, prop::identifier, c.id);
    tk.set(column, prop::title, c.title);
    tk.set(column, prop::width, c.width);
    tk.set(column, prop::min_width, c.min);
    tk.set(column, prop::max_width, c.max);
    // The sort key is the column's identifier, so a sort descriptor's key reaches the sources'
    // column_index unchanged; each column starts ascending.
    tk.set(column, prop::sort_key, c.id);
    tk.set(column, prop::sort_ascending, true);
    tk.set(column, prop::cell_font, c.cell_font);
    tk.add_child(table, column);
  }
  return table;
}

}  // namespace zimbrel::windows
