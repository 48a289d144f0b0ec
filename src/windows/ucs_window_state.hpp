#pragma once
// The UCS browser's module state: its widgets, its controller and the switches of the last
// show. Touched only on the main thread; created by the first show, never cleared.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/toolkit.hpp"

namespace zimbrel::windows {

class UCSTableSource;

extern platform::WindowView g_ucs_window;
extern std::shared_ptr<UCSTableSource> g_ucs_source;
extern platform::TableView g_ucs_table;
extern platform::SearchField g_ucs_search;
extern platform::ButtonView g_ucs_flag_button;
extern platform::TextField g_ucs_detail;
extern platform::ScrollView g_ucs_scroll;
// [flag, name] of each language of the last show.
extern std::vector<std::array<std::string, 2>> g_ucs_languages;
extern int g_ucs_language;
extern bool g_ucs_autocopy;
extern bool g_ucs_add_underscore;
extern bool g_ucs_minimal;
extern bool g_ucs_expanded;
extern double g_ucs_expanded_height;

// Lays out the content view: language button, search field, detail line, and the scroll view
// around the table.
void ucs_layout_content();
// Shows or hides the detail line and the table, and resizes the window (its top edge stays)
// when `expanded` differs from the current state.
void ucs_set_expanded(bool expanded);

}  // namespace zimbrel::windows
