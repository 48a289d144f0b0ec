#pragma once
// The single-selection table both windows show: alternating rows, columns that resize
// uniformly, each column sortable by its own identifier.
#include <span>

#include "platform/toolkit.hpp"

namespace zimbrel::windows {

struct Column {
  const char* id;  // identifier and sort key
  const char* title;
  double width;
  double min;
  double max;
  const char* cell_font;  // the font of its cells
};

// A table filling `scroll`'s content, with `columns` in order.
platform::TableView make_table(platform::Toolkit& tk, platform::ScrollView scroll, std::span<const Column> columns);

}  // namespace zimbrel::windows
