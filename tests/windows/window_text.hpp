#pragma once
// One headless window of the simulated desktop as its "ui" readout shows it: visibility,
// frame, the first responder, the search text, the detail line and the table's rows.
#include <string>
#include <string_view>
#include <vector>

namespace zimbrel::test {

struct WindowText {
  bool found = false;
  bool visible = false;
  double height = 0;            // of the frame
  std::string first_responder;  // its kind
  std::string search;           // the search field's text
  std::string detail;           // the detail line's runs, as printed
  std::string button;           // the first button's title
  long selected = -1;
  std::vector<std::vector<std::string>> rows;  // the table's cells
  std::vector<std::string> sort;               // "<key>:asc|desc"
  bool app_hidden = false;
  std::string pasteboard;  // as printed: "-" or "\"text\""

  // The cells of one column, row by row.
  std::vector<std::string> column(std::size_t i) const;
};

// The window with that title in a "ui" readout.
WindowText window_text(std::string_view ui, std::string_view title);

}  // namespace zimbrel::test
