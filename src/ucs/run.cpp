/*
 * Opens the UCS window on the command's language table, with the language menu and the command's
 * switches.
 */
#include "ucs/run.hpp"

#include "ucs/tables/tables.hpp"
#include "windows/ucs_window.hpp"

namespace zimbrel::ucs::ucs {

Status run(const Command& c) {
  const auto index = static_cast<int>(c.language);
  std::size_t count = 0;
  // Gives nullptr and a zero count before build.
  const Row* rows = ucs_rows_for_language(index, &count);
  windows::show_ucs_window(rows, count, languages.data(), languages.size(), index, c.autocopy, c.add_underscore,
                           c.minimal);
  return {};
}

}  // namespace zimbrel::ucs::ucs
