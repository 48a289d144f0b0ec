// Time per press of a menu-bar item in a menu bar of 500 items (10 menus of 50), walked by
// title on every press, beside the same press served by the menu cache; and time per look-up
// of a popup trigger at the end of a window tree of 5,000 elements, searched by identifier,
// beside the same look-up served by the trigger cache. Medians of alternating rounds, in
// microseconds, and the ratio of each walk to its cached floor. Not a test: nothing here
// passes or fails.
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "macos/element_search.hpp"
#include "macos/menu_bar.hpp"
#include "platform/platform.hpp"
#include "sim/desktop.hpp"

using namespace zimbrel;

namespace {

constexpr const char* kBundle = "com.example.Big";

// 10 menus of 50 items; a window of 100 groups of 49 buttons (5,000 elements with the groups
// and the window), the popup trigger last.
std::string machine() {
  std::string menus;
  for (int m = 0; m < 10; ++m) {
    std::string items;
    for (int i = 0; i < 50; ++i) items += fmt::format(R"({}{{"title": "Item {}"}})", i ? ", " : "", i);
    menus += fmt::format(R"({}{{"title": "Menu {}", "items": [{}]}})", m ? ", " : "", m, items);
  }
  std::string groups;
  for (int g = 0; g < 100; ++g) {
    std::string buttons;
    for (int b = 0; b < 49; ++b) {
      buttons += fmt::format(R"({}{{"role": "AXButton", "id": "b{}_{}", "title": "B{}"}})", b ? ", " : "", g, b, b);
    }
    if (g == 99) buttons += R"(, {"role": "AXButton", "id": "last", "popup": "p"})";
    groups += fmt::format(R"({}{{"role": "AXGroup", "children": [{}]}})", g ? ", " : "", buttons);
  }
  return fmt::format(R"({{"frontmost": "{0}", "apps": [{{"bundle_id": "{0}", "running": true,
      "menu_bar": [{1}], "windows": [{{"role": "AXWindow", "title": "Big", "close_button": false,
      "children": [{2}]}}], "popups": {{"p": {{"open": "never", "items": ["x"]}}}}}}]}})",
                     kBundle, menus, groups);
}

double micros_per_call(const std::function<void()>& call, int calls) {
  auto begin = std::chrono::steady_clock::now();
  for (int i = 0; i < calls; ++i) call();
  std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - begin;
  return took.count() / calls;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Alternating rounds of the walk and its cached floor; prints both medians and their ratio.
void compare(const char* what, const std::function<void()>& walk, const std::function<void()>& cached, int rounds,
             int calls) {
  std::vector<double> walks, floors;
  for (int r = 0; r < rounds; ++r) {
    walks.push_back(micros_per_call(walk, calls));
    floors.push_back(micros_per_call(cached, calls));
  }
  double w = median(walks), f = median(floors);
  std::printf("%-44s walk %9.2f us   cached %7.2f us   ratio %7.1f\n", what, w, f, w / f);
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? std::atoi(argv[1]) : 9;
  sim::SimDesktop desk;
  if (auto loaded = desk.load(machine()); !loaded) {
    std::fprintf(stderr, "fixture: %s\n", loaded.error().c_str());
    return 1;
  }
  platform::install(desk.ports());

  const std::vector<std::string_view> path{"Menu 9", "Item 49"};
  if (!macos::click_menu_item(path) || !macos::click_menu_item_for_app(kBundle, path)) {
    std::fprintf(stderr, "the last item cannot be pressed\n");
    return 1;
  }
  compare(
      "menu bar of 500 items, last item pressed", [&] { (void)macos::click_menu_item(path); },
      [&] { (void)macos::click_menu_item_for_app(kBundle, path); }, rounds, 200);

  auto& ax = platform::get().accessibility;
  const platform::Element app = ax.application(platform::get().workspace.running(kBundle).front().pid);
  if (!macos::ax_copy_cached_trigger(app, kBundle, "last", std::nullopt)) {
    std::fprintf(stderr, "the last trigger cannot be found\n");
    return 1;
  }
  compare(
      "window tree of 5,000 elements, last trigger",
      [&] { (void)macos::ax_copy_element_by_id(app, "last", std::nullopt, true); },
      [&] { (void)macos::ax_copy_cached_trigger(app, kBundle, "last", std::nullopt); }, rounds, 20);
  return 0;
}
