#pragma once
// UCSTableSource: the UCS browser's model and controller: search and ranking, column sort,
// selection, the detail line, the clipboard copy and the search field's commands; the
// table's data source and delegate. Main thread only.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/toolkit.hpp"
#include "ucs/tables/search.hpp"

namespace zimbrel::windows {

struct UCSBrowser;

class UCSTableSource {
 public:
  using Rows = std::shared_ptr<const std::vector<ucs::ucs::TextRow>>;

  // Serves the table, search field and detail line of `browser`, which outlives it.
  UCSTableSource(UCSBrowser& browser, Rows rows);

  // Every row of the current language, in table order; setting it does not refresh.
  void set_all_rows(Rows rows);
  const Rows& all_rows() const { return all_rows_; }
  // The rows the table shows (the last refresh's result), as indices into the rows.
  const std::vector<std::size_t>& rows() const { return rows_; }
  const ucs::ucs::TextRow& shown(std::size_t i) const { return (*all_rows_)[rows_[i]]; }
  // The search text as typed.
  void set_query(std::string query) { query_ = std::move(query); }
  const std::string& query() const { return query_; }
  int sort_column() const { return sort_column_; }
  bool sort_ascending() const { return sort_ascending_; }

  // Recomputes the rows from the search and the sort, then the table, the expansion, the
  // selection (first row), the detail line and the clipboard.
  void refresh();
  void update_detail();
  void autocopy_selection();
  // Copies the chosen row's CatID and hides the browser; nothing on an empty list.
  void commit();

  // The table's data source.
  platform::TableSource table_source();
  // The table's delegate: selection, sort and double-click.
  bool table_event(const platform::UiEvent& event);
  // The search field's delegate: text changes and the field editor's commands.
  bool search_event(const platform::UiEvent& event);

  // "catid" 0, "category" 1, "subcategory" 2, any other 3.
  static int column_index(std::string_view identifier);

 private:
  std::size_t row_count() const { return rows_.size(); }
  void copy_catid(std::size_t row);
  void select(std::int64_t row);
  const std::vector<std::string>& sort_keys(int column);

  UCSBrowser& browser_;
  Rows all_rows_;
  ucs::ucs::SearchTable search_;
  std::vector<std::vector<std::string>> sort_keys_;  // per column, made on the first sort by it
  std::vector<std::size_t> rows_;
  std::string query_;
  int sort_column_ = -1;
  bool sort_ascending_ = true;
};

}  // namespace zimbrel::windows
