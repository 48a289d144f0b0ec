// Popup menus by identifier on the simulated desktop: the trigger search and its cache, the
// opener with its click fallback and time-out, title normalisation, submenus, press modes and
// the clean-up, with the three messages.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "macos/popup.hpp"
#include "macos/popup_menu.hpp"
#include "support/sim_desktop.hpp"
#include "support/stderr_capture.hpp"

namespace zimbrel::macos {
namespace {

using test::InstalledDesktop;
using test::StderrCapture;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;
using Path = std::vector<std::string_view>;

constexpr const char* kBundle = "com.example.Editor";

// Popups that open after a delay run on the real clock: the show-menu request travels on a
// thread of its own in real time, which a virtual clock could outrun.
//
// An editor whose window holds two track-name buttons and a list button, each opening a popup
// the way `open` says.
std::string editor(std::string_view open = "delay") {
  std::string s = R"({
  "frontmost": "com.example.Editor",
  "apps": [{
    "bundle_id": "com.example.Editor", "running": true, "pid": 501,
    "windows": [{"role": "AXWindow", "title": "Edit", "frame": [0, 0, 800, 600], "children": [
      {"role": "AXGroup", "children": [
        {"role": "AXButton", "id": "name", "value": "Dialog 1", "popup": "track", "frame": [10, 10, 100, 20]},
        {"role": "AXButton", "id": "name", "value": "FX 1", "popup": "track", "frame": [10, 40, 100, 20]}]},
      {"role": "AXStaticText", "id": "list", "value": "no menu here"},
      {"role": "AXButton", "id": "list", "popup": "list", "frame": [200, 10, 80, 20]}]}],
    "popups": {
      "track": {"open": "OPEN", "delay_ms": 20, "items": ["Rename...", "Delete"]},
      "list": {"open": "OPEN", "delay_ms": 20, "items": [
        {"title": "✓ Show Only Selected Tracks", "mark": "✓", "toggles": true},
        {"title": " Sort By Name,", "toggles": true},
        {"title": "Solo Safe", "value": "✓ Solo Safe"},
        {"title": "Sort", "submenu": "never", "items": ["By Name"]},
        {"title": "Sort", "items": ["By Name", "By Type"]}]}
    }
  }, {
    "bundle_id": "com.example.Other", "running": true, "pid": 502,
    "windows": [{"role": "AXWindow", "title": "Main", "children": [
      {"role": "AXButton", "id": "list", "popup": "list", "frame": [0, 0, 10, 10]}]}],
    "popups": {"list": {"open": "delay", "delay_ms": 5, "items": ["Show Only Selected Tracks"]}}
  }]
})";
  for (auto at = s.find("OPEN"); at != std::string::npos; at = s.find("OPEN")) s.replace(at, 4, open);
  return s;
}

bool has_line(const std::vector<std::string>& lines, std::string_view text) {
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != l.npos; });
}

TEST(PopupTitle, DropsOneCheckMarkAndTrimsSpacesCommasAndTabs) {
  struct Case {
    std::string_view raw, compared;
  };
  for (auto [raw, compared] : {Case{"✓Show Only Selected Tracks", "Show Only Selected Tracks"},
                               Case{"✓ Show Only Selected Tracks", "Show Only Selected Tracks"}, Case{"✔ Solo", "Solo"},
                               Case{" Sort By Name,", "Sort By Name"}, Case{"\t,Sort, \t", "Sort"},
                               Case{"✓✓Twice", "✓Twice"}, Case{"Tail ✓", "Tail ✓"}, Case{" , ", ""}, Case{"", ""}}) {
    EXPECT_EQ(normalize_item_title(raw), compared) << raw;
  }
}

TEST(PopupSelect, ActsOnTheLastItemByModeAndCheckMark) {
  struct Case {
    std::string_view title;  // wanted
    int mode;
    bool pressed;
  };
  // "Show Only Selected Tracks" is checked by its mark, "Solo Safe" by the mark in its value,
  // "Sort By Name" is not checked. The journal names an item by its title as shown.
  const Case cases[] = {
      {"Show Only Selected Tracks", 0, true},
      {"Show Only Selected Tracks", 1, false},
      {"Show Only Selected Tracks", 2, true},
      {"Sort By Name", 0, true},
      {"Sort By Name", 1, true},
      {"Sort By Name", 2, false},
      {"Solo Safe", 1, false},
      {"Solo Safe", 2, true},
      {"Sort By Name", 7, true},  // any other mode presses
  };
  auto shown = [](std::string_view title) -> std::string {
    if (title == "Show Only Selected Tracks") return "✓ Show Only Selected Tracks";
    if (title == "Sort By Name") return " Sort By Name,";
    return std::string(title);
  };
  for (const auto& c : cases) {
    InstalledDesktop desk(editor());
    StderrCapture err;
    EXPECT_TRUE(ax_popup_select_by_id(kBundle, "list", "", Path{c.title}, c.mode, 0)) << c.title << " " << c.mode;
    auto lines = desk.lines();
    EXPECT_EQ(has_line(lines, "popup.press com.example.Editor list " + shown(c.title)), c.pressed)
        << c.title << " mode " << c.mode;
    // An item left alone leaves its popup open: it is cancelled and Escape is posted.
    EXPECT_EQ(has_line(lines, "popup.cancel com.example.Editor list"), !c.pressed) << c.title << " " << c.mode;
    EXPECT_EQ(has_line(lines, "key.post pid=501 code=53 flags=0x0 down"), !c.pressed);
    EXPECT_EQ(err.text(), "");
  }
}

TEST(PopupSelect, GoesOnToALaterItemWhenASubmenuNeverAppears) {
  InstalledDesktop desk(editor());
  EXPECT_TRUE(ax_popup_select_by_id(kBundle, "list", "", Path{"Sort", "By Type"}, 0, 0));
  auto lines = desk.lines();
  EXPECT_TRUE(has_line(lines, "popup.submenu com.example.Editor list Sort")) << ::testing::PrintToString(lines);
  EXPECT_TRUE(has_line(lines, "popup.press com.example.Editor list Sort>By Type"));
}

TEST(PopupSelect, ListsTheItemsAndCancelsWhenThePathIsNotThere) {
  InstalledDesktop desk(editor());
  StderrCapture err;
  EXPECT_FALSE(ax_popup_select_by_id(kBundle, "list", "", Path{"Sort By Type"}, 0, 0));
  EXPECT_EQ(err.text(),
            "ax_popup_select_by_id: path not found; dismissing\n"
            "  opened menu items: \"✓ Show Only Selected Tracks\" \" Sort By Name,\" \"Solo Safe\" \"Sort\" "
            "\"Sort\"\n");
  auto lines = desk.lines();
  EXPECT_TRUE(has_line(lines, "popup.cancel com.example.Editor list"));
  EXPECT_FALSE(has_line(lines, "code=53"));  // no Escape on this path
}

TEST(PopupSelect, FindsTheTriggerByValueAndSaysWhenItIsMissing) {
  InstalledDesktop desk(editor());
  StderrCapture err;
  EXPECT_TRUE(ax_popup_select_by_id(kBundle, "name", "FX 1", Path{"Delete"}, 0, 0));
  EXPECT_TRUE(has_line(desk.lines(), "popup.press com.example.Editor name(FX 1) Delete"));
  // An empty match value is no match value: the first track's button.
  desk.mark();
  EXPECT_TRUE(ax_popup_select_by_id(kBundle, "name", "", Path{"Delete"}, 0, 0));
  EXPECT_TRUE(has_line(desk.lines(), "popup.press com.example.Editor name(Dialog 1) Delete"));
  // A renamed track: its cached trigger no longer carries the value, and a new search finds it.
  ASSERT_TRUE(desk.sim().person().set_value(kBundle, "name", "Dialog 2"));
  EXPECT_FALSE(ax_popup_select_by_id(kBundle, "name", "Dialog 1", Path{"Delete"}, 0, 0));
  EXPECT_FALSE(ax_popup_select_by_id(kBundle, "nope", "", Path{"Delete"}, 0, 0));
  EXPECT_FALSE(ax_popup_select_by_id(kBundle, "name", "", Path{}, 0, 0));
  EXPECT_FALSE(ax_popup_select_by_id(kBundle, "", "", Path{"Delete"}, 0, 0));
  EXPECT_FALSE(ax_popup_select_by_id("com.example.Absent", "name", "", Path{"Delete"}, 0, 0));
  EXPECT_EQ(err.text(),
            "ax_popup_select_by_id: trigger 'name' (value=\"Dialog 1\") not found\n"
            "ax_popup_select_by_id: trigger 'nope' not found\n");
}

TEST(PopupSelect, KeepsTriggersOfEachApplicationApart) {
  InstalledDesktop desk(editor());
  EXPECT_TRUE(ax_popup_select_by_id(kBundle, "list", "", Path{"Sort By Name"}, 0, 0));
  EXPECT_TRUE(ax_popup_select_by_id("com.example.Other", "list", "", Path{"Show Only Selected Tracks"}, 0, 0));
  auto lines = desk.lines();
  EXPECT_TRUE(has_line(lines, "popup.press com.example.Editor list  Sort By Name,"));
  EXPECT_TRUE(has_line(lines, "popup.press com.example.Other list Show Only Selected Tracks"));
}

TEST(PopupOpen, ClicksTheTriggerOnceAfter150MsAndPutsThePointerBack) {
  InstalledDesktop desk(editor("click"), /*virtual_clock=*/true);
  EXPECT_TRUE(ax_popup_select_by_id(kBundle, "list", "", Path{"Sort By Name"}, 0, 0));
  auto lines = desk.lines();
  EXPECT_TRUE(has_line(lines, "mouse.post left_down x=240 y=20 flags=0x0"));
  EXPECT_TRUE(has_line(lines, "mouse.post left_up x=240 y=20 flags=0x0"));
  EXPECT_TRUE(has_line(lines, "mouse.warp x=0 y=0"));
  EXPECT_TRUE(has_line(lines, "popup.press com.example.Editor list  Sort By Name,"));
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](auto& l) { return l.starts_with("mouse.post left_down"); }),
            1);
}

TEST(PopupOpen, GivesUpAtTheTimeOutAnd1500MsStandsForNone) {
  struct Case {
    int timeout;
    std::int64_t waited;
  };
  for (auto [timeout, waited] : {Case{0, 1500}, Case{-5, 1500}, Case{40, 40}, Case{301, 302}}) {
    InstalledDesktop desk(editor("never"), /*virtual_clock=*/true);
    StderrCapture err;
    auto before = desk.sim().clock().now_ms();
    EXPECT_FALSE(ax_popup_select_by_id(kBundle, "list", "", Path{"Sort By Name"}, 0, timeout));
    EXPECT_EQ(desk.sim().clock().now_ms() - before, waited) << timeout;
    EXPECT_EQ(err.text(), "ax_popup_select_by_id: popup did not appear\n");
    // The show-menu request went out on its own queue; let it land before the machine goes.
    EXPECT_TRUE(desk.sim().journal().wait_for("popup.show", 0, std::chrono::seconds(5)));
  }
}

}  // namespace
}  // namespace zimbrel::macos
