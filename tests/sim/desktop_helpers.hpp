#pragma once
// Helpers of the simulated desktop's tests: element look-ups through the accessibility port as
// the bridge makes them (machines come from tests/support).
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "support/sim_desktop.hpp"
#include "support/support.hpp"

namespace zimbrel::sim::testing {

using platform::Element;

using test::machine;

inline std::string text(SimDesktop& d, Element e, std::string_view attr) {
  auto v = d.accessibility().attribute(e, attr);
  return v && v->string() ? *v->string() : std::string("<none>");
}

inline std::vector<Element> children(SimDesktop& d, Element e, std::string_view attr = "AXChildren") {
  auto v = d.accessibility().attribute(e, attr);
  return v && v->elements() ? *v->elements() : std::vector<Element>{};
}

inline Element app_element(SimDesktop& d, std::string_view bundle) {
  auto r = d.workspace().running(bundle);
  return r.empty() ? Element{} : d.accessibility().application(r.front().pid);
}

// Walks the menu bar by titles, as the bridge's title walk does.
inline Element menu_item(SimDesktop& d, std::string_view bundle, std::vector<std::string> path) {
  auto bar = d.accessibility().attribute(app_element(d, bundle), "AXMenuBar");
  if (!bar) return {};
  Element e = *bar->element();
  for (std::size_t i = 0; i < path.size(); ++i) {
    Element found{};
    for (auto c : children(d, e)) {
      if (text(d, c, "AXTitle") == path[i]) {
        found = c;
        break;
      }
    }
    if (!found) return {};
    if (i + 1 == path.size()) return found;
    auto sub = children(d, found);
    if (sub.empty()) return {};
    e = sub.front();
  }
  return {};
}

// Depth-first search by identifier (and value).
inline Element by_id(SimDesktop& d, Element e, std::string_view id, std::string_view value = {}) {
  if (text(d, e, "AXIdentifier") == id && (value.empty() || text(d, e, "AXValue") == value)) return e;
  for (auto c : children(d, e)) {
    if (auto f = by_id(d, c, id, value)) return f;
  }
  return {};
}

// The application's open popup: its last window child holding menu items.
inline Element open_popup(SimDesktop& d, Element app) {
  Element found{};
  for (auto c : children(d, app)) {
    if (text(d, c, "AXRole") != "AXWindow") continue;
    for (auto i : children(d, c)) {
      if (text(d, i, "AXRole") == "AXMenuItem") found = c;
    }
  }
  return found;
}

inline Element item_titled(SimDesktop& d, Element menu, std::string_view title) {
  for (auto c : children(d, menu)) {
    if (text(d, c, "AXTitle") == title) return c;
  }
  return {};
}

using test::eventually;

inline bool journal_has(SimDesktop& d, std::string_view text) {
  for (auto& l : d.journal().since(0)) {
    if (l.text == text) return true;
  }
  return false;
}

}  // namespace zimbrel::sim::testing
