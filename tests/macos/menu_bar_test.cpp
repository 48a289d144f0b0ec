// Menu-bar automation on the simulated desktop: the title walk, the cache and its liveness
// check, enabled-only presses, the check-mark test and the 15-title cut.
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "macos/menu_bar.hpp"
#include "support/sim_desktop.hpp"

namespace zimbrel::macos {
namespace {

using test::InstalledDesktop;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Fixture with two top-level menus both titled "File", so "Only Here" in the second can never be
// reached. "Space Clips…" uses the single ellipsis character, and "Bounce" is disabled. View holds
// one item marked ✓, one with an empty mark and one with no mark. A second application has its own
// File>Save.
constexpr const char* kEditor = R"({
  "frontmost": "com.example.Editor",
  "apps": [{
    "bundle_id": "com.example.Editor", "running": true, "pid": 501,
    "menu_bar": [
      {"title": "File", "items": [{"title": "Save"}, {"title": "Space Clips…"}, {"title": "Bounce", "enabled": false},
                                  {"title": "Recent", "items": [{"title": "Mix 1"}]}]},
      {"title": "File", "items": [{"title": "Only Here"}]},
      {"title": "View", "items": [{"title": "Rulers", "mark": "✓"}, {"title": "Blank", "mark": ""},
                                  {"title": "Plain"}]}
    ]
  }, {
    "bundle_id": "com.example.Other", "running": true, "pid": 502,
    "menu_bar": [{"title": "File", "items": [{"title": "Save"}]}]
  }]
})";

using Path = std::vector<std::string_view>;

// Changes every live element so titled, under the machine's lock.
void edit(InstalledDesktop& desk, std::string_view title, const std::function<void(sim::Node&)>& change) {
  // The nodes are shared with the simulation, so they are changed only under its mutex. Every node
  // with a matching title changes, which renames both File menus below.
  auto& m = desk.sim().machine();
  std::lock_guard lock(m.mutex);
  for (auto& [id, n] : m.nodes) {
    if (n.title == title) change(n);
  }
}

// Each path is tried through the per-application call and through click_menu_item, on a fresh
// desktop each time, and both must give the same result. A path of only "File" presses the menu
// bar item itself, journaled as ax.press rather than menu.press. Paths that run past a leaf, or
// are empty, press nothing.
TEST(MenuBar, WalksTitlesExactlyAndPressesOnlyEnabledItems) {
  struct Case {
    Path path;
    bool pressed;
    const char* line;  // journal line of the press, or nullptr
  };
  const Case cases[] = {
      {{"File", "Save"}, true, "menu.press com.example.Editor File>Save"},
      {{"File", "Recent", "Mix 1"}, true, "menu.press com.example.Editor File>Recent>Mix 1"},
      {{"File", "Recent"}, true, "menu.press com.example.Editor File>Recent"},  // a submenu's own item
      {{"File", "Space Clips…"}, true, "menu.press com.example.Editor File>Space Clips…"},
      {{"File", "Space Clips..."}, false, nullptr},  // three full stops are not the ellipsis
      {{"File", "Only Here"}, false, nullptr},       // only the first "File" is searched
      {{"File", "Bounce"}, false, nullptr},          // disabled
      {{" File", "Save"}, false, nullptr},
      {{"file", "Save"}, false, nullptr},
      {{"File"}, true, "ax.press com.example.Editor AXMenuBarItem File"},
      {{"File", "Save", "More"}, false, nullptr},
      {{}, false, nullptr},
  };
  for (const auto& c : cases) {
    for (bool cached : {true, false}) {
      InstalledDesktop desk(kEditor);
      bool pressed = cached ? click_menu_item_for_app("com.example.Editor", c.path) : click_menu_item(c.path);
      EXPECT_EQ(pressed, c.pressed) << fmt::format("{}", fmt::join(c.path, ">")) << " cached=" << cached;
      if (c.line) {
        EXPECT_THAT(desk.lines(), ElementsAre(c.line));
      } else {
        EXPECT_THAT(desk.lines(), IsEmpty());
      }
    }
  }
}

// Only a ✓ mark counts as checked: an empty mark, no mark or a missing item all read as unchecked.
// Checking never writes to the journal.
TEST(MenuBar, ChecksTheMarkWithoutPressing) {
  InstalledDesktop desk(kEditor);
  struct Case {
    Path path;
    bool checked;
  };
  for (const auto& c : {Case{{"View", "Rulers"}, true}, Case{{"View", "Blank"}, false}, Case{{"View", "Plain"}, false},
                        Case{{"File", "Save"}, false}, Case{{"View", "Nope"}, false}, Case{{}, false}}) {
    EXPECT_EQ(menu_item_checked_for_app("com.example.Editor", c.path), c.checked)
        << fmt::format("{}", fmt::join(c.path, ">"));
    EXPECT_EQ(menu_item_checked(c.path), c.checked);
  }
  EXPECT_FALSE(menu_item_checked_for_app("com.example.Absent", Path{"View", "Rulers"}));
  EXPECT_THAT(desk.lines(), IsEmpty());
}

// The same path in two applications presses each one's own item, and an absent application fails
// without a journal line.
TEST(MenuBar, KeepsEachApplicationsItemApart) {
  InstalledDesktop desk(kEditor);
  EXPECT_TRUE(click_menu_item_for_app("com.example.Editor", Path{"File", "Save"}));
  EXPECT_TRUE(click_menu_item_for_app("com.example.Other", Path{"File", "Save"}));
  EXPECT_FALSE(click_menu_item_for_app("com.example.Absent", Path{"File", "Save"}));
  EXPECT_THAT(desk.lines(),
              ElementsAre("menu.press com.example.Editor File>Save", "menu.press com.example.Other File>Save"));
}

TEST(MenuBar, ReplacesACachedItemThatWentStaleWithTheApplication) {
  InstalledDesktop desk(kEditor);
  EXPECT_TRUE(click_menu_item_for_app("com.example.Editor", Path{"File", "Save"}));
  // Quitting and relaunching gives a new pid, so the item found by the first call belongs to a
  // dead process. The second call must still press File>Save in the new instance.
  ASSERT_TRUE(desk.sim().person().quit("com.example.Editor"));
  auto pid = desk.sim().person().launch("com.example.Editor");
  ASSERT_TRUE(pid);
  EXPECT_NE(*pid, 501);
  EXPECT_TRUE(click_menu_item_for_app("com.example.Editor", Path{"File", "Save"}));
  auto lines = desk.lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "menu.press com.example.Editor File>Save");
}

TEST(MenuBar, PressesACachedDisabledItemOnceEnabledWithoutSearchingAgain) {
  InstalledDesktop desk(kEditor);
  // The disabled item is found but not pressed. The test relies on it staying cached: after the
  // rename, only the cache can reach it.
  EXPECT_FALSE(click_menu_item_for_app("com.example.Editor", Path{"File", "Bounce"}));
  // A new search could no longer find it: the menus are renamed. The cached item is enabled.
  edit(desk, "Bounce", [](sim::Node& n) { n.enabled = true; });
  edit(desk, "File", [](sim::Node& n) { n.title = "Fichier"; });
  EXPECT_TRUE(click_menu_item_for_app("com.example.Editor", Path{"File", "Bounce"}));
  // File>Save was never cached, and no "File" menu exists any more, so this search fails.
  EXPECT_FALSE(click_menu_item_for_app("com.example.Editor", Path{"File", "Save"}));
  EXPECT_THAT(desk.lines(), ElementsAre("menu.press com.example.Editor Fichier>Bounce"));
}

TEST(MenuBarWrapper, UsesTheFirstFifteenTitles) {
  // File > L1 > ... > L15: the 15th title names L14, whose own item is pressed.
  std::string items = R"({"title": "L15"})";
  // Builds the nesting from the inside out. For example, i=14 gives L14 holding L15, then i=13
  // wraps that, and so on down to L1 under File.
  for (int i = 14; i >= 1; --i) items = fmt::format(R"({{"title": "L{}", "items": [{}]}})", i, items);
  InstalledDesktop desk(fmt::format(R"({{"apps": [{{"bundle_id": "com.avid.ProTools", "running": true,
      "menu_bar": [{{"title": "File", "items": [{}]}}]}}]}})",
                                    items));
  std::vector<std::string> titles{"File"};
  for (int i = 1; i <= 19; ++i) titles.push_back(fmt::format("L{}", i));
  // Twenty titles are given, File and L1 to L19, but only the first fifteen are used: File and L1
  // to L14. An empty list adds no journal line.
  actions::click_menu_for_app(actions::App::Protools, titles);
  actions::click_menu_for_app(actions::App::Protools, {});
  std::string expected = "menu.press com.avid.ProTools File";
  for (int i = 1; i <= 14; ++i) expected += fmt::format(">L{}", i);
  EXPECT_THAT(desk.lines(), ElementsAre(expected));
}

}  // namespace
}  // namespace zimbrel::macos
