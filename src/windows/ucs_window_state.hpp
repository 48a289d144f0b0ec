#pragma once
// The UCS browser's state: its widgets, its controller and the switches of the last show. The
// window owns the one instance, made by the first show and kept; touched only on the main
// thread.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/toolkit.hpp"
#include "ucs/tables/tables.hpp"

namespace zimbrel::windows {

class UCSTableSource;

struct UCSBrowser {
  UCSBrowser();
  ~UCSBrowser();

  platform::WindowView window;
  platform::PlainView content;  // the window's content view
  platform::TableView table;
  platform::SearchField search;
  platform::ButtonView flag_button;
  platform::TextField detail;
  platform::ScrollView scroll;
  std::unique_ptr<UCSTableSource> source;
  // The compiled-in rows the source's rows were made from.
  const ucs::ucs::Row* rows_of = nullptr;
  // [flag, name] of each language of the last show.
  std::vector<std::array<std::string, 2>> languages;
  int language = 0;
  bool autocopy = false;
  bool add_underscore = false;
  bool minimal = false;
  bool expanded = true;
  double expanded_height = 0;

  // Lays out the content view: language button, search field, detail line, and the scroll view
  // around the table.
  void layout_content();
  // Shows or hides the detail line and the table, and resizes the window (its top edge stays)
  // when `expanded` differs from the current state.
  void set_expanded(bool expanded);
};

}  // namespace zimbrel::windows
