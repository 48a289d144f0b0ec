/*
 * Holds the hot-key rows and serves them to a table: the count and cell callbacks read rows_ by
 * column identifier, and a sort event reorders rows_ in place and then reloads the table.
 */
#include "windows/hotkey_table_source.hpp"

#include <algorithm>
#include <numeric>

#include "platform/platform.hpp"
#include "windows/standard_order.hpp"

namespace zimbrel::windows {

std::size_t HotkeyTableSource::column_index(std::string_view identifier) {
  if (identifier == "key") return 0;
  if (identifier == "mods") return 1;
  if (identifier == "apps") return 2;
  return 3;
}

platform::TableSource HotkeyTableSource::table_source() {
  return {[this] { return rows_.size(); },
          [this](std::string_view column, std::size_t row) {
            // A row past the end reads as empty text instead of indexing out of range.
            return row < rows_.size() ? rows_[row][column_index(column)] : std::string();
          }};
}

void HotkeyTableSource::sort_descriptors_did_change(platform::TableView table) {
  auto& tk = platform::get().toolkit;
  auto descriptors = tk.sort_descriptors(table);
  if (descriptors.empty()) return;
  const std::size_t field = column_index(descriptors.front().key);
  const bool ascending = descriptors.front().ascending;
  // Each row's collation key is made once rather than once per comparison; indices are then stably
  // sorted, so equal keys keep their current order in both directions, because a descending sort
  // swaps the operands instead of negating the test.
  std::vector<std::string> keys;
  keys.reserve(rows_.size());
  for (const auto& r : rows_) keys.push_back(standard_sort_key(r[field]));
  std::vector<std::size_t> order(rows_.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return ascending ? keys[a] < keys[b] : keys[b] < keys[a]; });
  std::vector<Row> sorted;
  sorted.reserve(rows_.size());
  for (std::size_t i : order) sorted.push_back(std::move(rows_[i]));
  rows_ = std::move(sorted);
  tk.reload(table);
}

}  // namespace zimbrel::windows
