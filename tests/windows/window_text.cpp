/*
 * Parses a "ui" readout line by line into a WindowText for the window with the given title. An
 * "app " line fills the app-wide fields wherever it appears. A "window " line decides whether the
 * lines after it belong to the wanted window, and only those lines fill in the search, detail,
 * first button, selection, sort keys and rows. Each such line has its indent stripped and is then
 * padded with one space, because value() only finds keys that follow a space.
 */
#include "windows/window_text.hpp"

#include <cstdlib>
#include <sstream>

namespace zimbrel::test {

namespace {

// The value of `name=` in a line: a quoted text (without its quotes) or a bare word.
std::string value(std::string_view line, std::string_view name) {
  // The leading space keeps a name from matching the tail of a longer one, such as "text=" inside
  // " attributed_text=". An absent key gives the empty string.
  std::string key = " " + std::string(name) + "=";
  auto at = line.find(key);
  if (at == std::string_view::npos) return "";
  auto v = line.substr(at + key.size());
  if (!v.empty() && v.front() == '"') {
    // A quoted value ends at the first quote followed by a space, otherwise at the line's last
    // character. For example, ` title="a b" x=1` gives `a b`.
    auto end = v.find("\" ");
    if (end == std::string_view::npos) end = v.size() - 1;
    return std::string(v.substr(1, end - 1));
  }
  // A bracketed value keeps its brackets and runs to the first "] ".
  if (!v.empty() && v.front() == '[') return std::string(v.substr(0, v.find("] ") + 1));
  return std::string(v.substr(0, v.find(' ')));
}

}  // namespace

std::vector<std::string> WindowText::column(std::size_t i) const {
  std::vector<std::string> out;
  // A row shorter than the column gives an empty cell, so the result has exactly one entry per
  // row.
  for (const auto& r : rows) out.push_back(i < r.size() ? r[i] : "");
  return out;
}

WindowText window_text(std::string_view ui, std::string_view title) {
  WindowText w;
  std::istringstream in{std::string(ui)};
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    if (line.starts_with("app ")) {
      w.app_hidden = value(line, "hidden") == "1";
      // The pasteboard is not read with value(): it is everything after "pasteboard=" to the end
      // of the line, spaces and quotes included.
      w.pasteboard = line.substr(line.find("pasteboard=") + 11);
      continue;
    }
    if (line.starts_with("window ")) {
      inside = value(line, "title") == title;
      if (!inside) continue;
      w.found = true;
      w.visible = value(line, "visible") == "1";
      w.first_responder = value(line, "first_responder");
      // "frame=<x>,<y> <width>x<height>"
      auto at = line.find(" frame=");
      // This finds the space between "<x>,<y>" and "<width>x<height>". For example, ` frame=10,20
      // 300x66 visible=1` leaves "300x66 visible=1", and atof stops at the space to give 66.
      auto size = line.substr(line.find(' ', at + 1) + 1);
      w.height = std::atof(size.substr(size.find('x') + 1).c_str());
      continue;
    }
    if (!inside) continue;
    std::string_view l = line;
    while (l.starts_with(" ")) l.remove_prefix(1);
    std::string padded = " " + std::string(l);
    if (l.starts_with("search_field ")) w.search = value(padded, "text");
    if (l.starts_with("text_field ")) w.detail = value(padded, "attributed_text");
    // Only the first button in the window sets the title.
    if (l.starts_with("button ") && w.button.empty()) w.button = value(padded, "title");
    if (l.starts_with("table_view ")) {
      w.selected = std::atol(value(padded, "selected").c_str());
      for (auto at = padded.find(" sort="); at != std::string::npos; at = padded.find(" sort=", at + 1)) {
        // Every " sort=" in the line adds one key, each running up to the next space.
        w.sort.push_back(padded.substr(at + 6, padded.find(' ', at + 6) - at - 6));
      }
    }
    if (l.starts_with("row ")) {
      auto& cells = w.rows.emplace_back();
      // Cells follow the first ':' and are separated by " | ". Text before the first separator is
      // dropped, so "row 0: | a | b" gives the cells "a" and "b".
      std::string_view rest = l.substr(l.find(':') + 1);
      for (auto at = rest.find(" | "); at != std::string_view::npos;) {
        auto next = rest.find(" | ", at + 3);
        cells.emplace_back(
            rest.substr(at + 3, next == std::string_view::npos ? std::string_view::npos : next - at - 3));
        at = next;
      }
    }
  }
  return w;
}

}  // namespace zimbrel::test
