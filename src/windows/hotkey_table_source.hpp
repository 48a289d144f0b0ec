#pragma once
// HotkeyTableSource: the hot-key list's rows, its table's data source and its column sort.
// Main thread only.
#include <string_view>
#include <vector>

#include "platform/toolkit.hpp"
#include "windows/hotkey_window.hpp"

namespace zimbrel::windows {

class HotkeyTableSource {
 public:
  // key, modifiers, apps, action.
  using Row = HotkeyRow;

  explicit HotkeyTableSource(std::vector<Row> rows) : rows_(std::move(rows)) {}

  // Takes `rows` in place of the rows it had, which it hands back.
  std::vector<Row> set_rows(std::vector<Row> rows) {
    rows_.swap(rows);
    return rows;
  }
  const std::vector<Row>& rows() const { return rows_; }

  platform::TableSource table_source();
  // Sorts the rows by the table's first sort descriptor (nothing without one) and reloads.
  void sort_descriptors_did_change(platform::TableView table);

  // "key" 0, "mods" 1, "apps" 2, any other 3.
  static std::size_t column_index(std::string_view identifier);

 private:
  std::vector<Row> rows_;
};

}  // namespace zimbrel::windows
