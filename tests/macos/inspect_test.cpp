// The bridge's read-only views on the simulated desktop: the focused window's title, the
// focused-element report, tree dumps, the look-up by identifier, the probe under the pointer
// and the popup dump, as golden text on standard error.
#include <gtest/gtest.h>

#include <string>

#include "macos/inspect.hpp"
#include "macos/window_title.hpp"
#include "support/sim_desktop.hpp"
#include "support/stderr_capture.hpp"

namespace zimbrel::macos {
namespace {

using test::InstalledDesktop;
using test::StderrCapture;

// Fixture for the inspection tests: one running application with a menu bar and a window whose
// children include a button with an identifier, a numeric static text with no actions, a boolean
// check box and a group holding a popup button. The pointer at (20,15) falls inside the Play
// button's frame, which spans x 10 to 50 and y 10 to 30. The window has no close button, so its
// dump lists only AXRaise.
constexpr const char* kEditor = R"({
  "mouse": [20, 15],
  "frontmost": "com.example.Editor",
  "apps": [{
    "bundle_id": "com.example.Editor", "name": "Editor", "running": true, "pid": 501,
    "menu_bar": [{"title": "File", "items": [{"title": "Save", "mark": "✓"}]}],
    "windows": [{"role": "AXWindow", "subrole": "AXStandardWindow", "title": "Mix", "frame": [0, 0, 400, 300],
                 "close_button": false, "children": [
      {"role": "AXButton", "id": "play", "title": "Play", "frame": [10, 10, 40, 20]},
      {"role": "AXStaticText", "value": 3.5, "actions": []},
      {"role": "AXCheckBox", "title": "Loop", "value": true},
      {"role": "AXGroup", "description": "Tracks", "children": [
        {"role": "AXPopUpButton", "id": "menu", "value": "Dialog 1", "popup": "menu", "frame": [50, 50, 80, 20]}]}]}],
    "popups": {"menu": {"open": "delay", "delay_ms": 20,
                        "items": [{"title": "✓ One", "mark": "✓"}, "", {"title": "Two", "items": ["A", "B"]},
                                  {"title": " Three,", "value": "✓"}]}}
  }]
})";

// The cut is between 255 and 256 characters: a title of 256 or more gives an empty string, not a
// shortened one.
TEST(WindowTitle, IsTheFocusedWindowsTitleWhenItFits) {
  struct Case {
    std::size_t length;
    bool kept;
  };
  for (auto [length, kept] : {Case{0, true}, Case{255, true}, Case{256, false}, Case{300, false}}) {
    std::string title(length, 'x');
    // The title is only 'x' characters, so splicing it into the JSON needs no escaping.
    InstalledDesktop desk(std::string(R"({"frontmost": "a.b", "apps": [{"bundle_id": "a.b", "running": true,
        "windows": [{"role": "AXWindow", "title": ")") +
                          title + R"("}]}]})");
    EXPECT_EQ(frontmost_window_title(), kept ? title : "") << length;
    // The second accessor is wrapped in std::string so both forms are compared as text against the
    // same expectation.
    EXPECT_EQ(std::string(get_frontmost_window_title()), kept ? title : "") << length;
  }
}

// Two ways to lack a title: no frontmost application at all, and a frontmost running application
// with no windows.
TEST(WindowTitle, IsEmptyWithoutAFrontApplicationOrWindow) {
  {
    InstalledDesktop desk(R"({"apps": [{"bundle_id": "a.b"}]})");
    EXPECT_EQ(frontmost_window_title(), "");
  }
  {
    InstalledDesktop desk(R"({"frontmost": "a.b", "apps": [{"bundle_id": "a.b", "running": true}]})");
    EXPECT_EQ(frontmost_window_title(), "");
  }
}

// With kEditor the report names the window, and the empty description still prints its label. The
// two failures below give different messages: no front application, and a front application with
// nothing focused.
TEST(FocusedElement, ReportsItsFourTextsOrWhatIsMissing) {
  {
    InstalledDesktop desk(kEditor);
    StderrCapture err;
    debug_focused_ui_element();
    EXPECT_EQ(err.text(), "  role: AXWindow\n  subrole: AXStandardWindow\n  title: Mix\n  description: \n");
  }
  {
    InstalledDesktop desk(R"({"apps": [{"bundle_id": "a.b"}]})");
    StderrCapture err;
    debug_focused_ui_element();
    EXPECT_EQ(err.text(), "No frontmost app\n");
  }
  {
    InstalledDesktop desk(R"({"frontmost": "a.b", "apps": [{"bundle_id": "a.b", "running": true}]})");
    StderrCapture err;
    debug_focused_ui_element();
    EXPECT_EQ(err.text(), "No focused element\n");
  }
}

// Depth -1 dumps the whole tree. Each line holds the role, then /subrole, the quoted title, id=,
// val= and desc= when present, the frame as @(x,y) wxh, and two spaces before the actions.
// Indentation grows by two spaces per level. The number 3.5 and the boolean true are both printed
// as quoted text.
TEST(TreeDump, WritesOneLinePerElementWithActions) {
  InstalledDesktop desk(kEditor);
  StderrCapture err;
  ax_dump_tree("com.example.Editor", -1, 0, true);
  EXPECT_EQ(err.text(), R"(=== AX tree: com.example.Editor (pid 501) ===
AXApplication "Editor"
  AXMenuBar
    AXMenuBarItem "File"  actions: AXPress AXCancel
      AXMenu
        AXMenuItem "Save"  actions: AXPress AXCancel
  AXWindow/AXStandardWindow "Mix" @(0,0) 400x300  actions: AXRaise
    AXButton "Play" id=play @(10,10) 40x20  actions: AXPress
    AXStaticText val="3.5"
    AXCheckBox "Loop" val="true"  actions: AXPress
    AXGroup desc="Tracks"
      AXPopUpButton id=menu val="Dialog 1" @(50,50) 80x20  actions: AXPress AXShowMenu
=== end AX tree ===
)");
}

// Depth 0 keeps only the application line. Depth 1 adds its direct children, the menu bar and the
// window, and false drops every actions suffix.
TEST(TreeDump, StopsAtTheMaximumDepthAndOmitsActionsWhenAsked) {
  InstalledDesktop desk(kEditor);
  {
    StderrCapture err;
    ax_dump_tree("com.example.Editor", 0, 0, true);
    EXPECT_EQ(err.text(),
              "=== AX tree: com.example.Editor (pid 501) ===\nAXApplication \"Editor\"\n=== end AX tree ===\n");
  }
  {
    StderrCapture err;
    ax_dump_tree("com.example.Editor", 1, 0, false);
    EXPECT_EQ(err.text(), R"(=== AX tree: com.example.Editor (pid 501) ===
AXApplication "Editor"
  AXMenuBar
  AXWindow/AXStandardWindow "Mix" @(0,0) 400x300
=== end AX tree ===
)");
  }
}

// On the virtual clock, the 3000 ms delay is spent before the application is looked up, so even an
// absent bundle costs the full wait.
TEST(TreeDump, WaitsTheDelayFirstAndNamesAMissingApplication) {
  InstalledDesktop desk(kEditor, /*virtual_clock=*/true);
  StderrCapture err;
  auto before = desk.sim().clock().now_ms();
  ax_dump_tree("com.example.Absent", -1, 3000, false);
  EXPECT_GE(desk.sim().clock().now_ms() - before, 3000);
  EXPECT_EQ(err.text(), "ax_dump_tree: no pid for com.example.Absent\n");
}

// A missing identifier writes a not-found line, but an absent application returns false silently,
// so exactly two lines are expected.
TEST(FindById, DescribesTheElementOrSaysItIsNotThere) {
  InstalledDesktop desk(kEditor);
  StderrCapture err;
  EXPECT_TRUE(ax_find_by_id("com.example.Editor", "play"));
  EXPECT_FALSE(ax_find_by_id("com.example.Editor", "stop"));
  EXPECT_FALSE(ax_find_by_id("com.example.Absent", "play"));  // writes nothing
  EXPECT_EQ(err.text(),
            "ax_find_by_id: 'play' -> role=AXButton title=\"Play\" desc=\"\"\n"
            "ax_find_by_id: 'stop' not found\n");
}

// After the warp, (1000,1000) lies outside the 400x300 window, so the second probe reports nothing
// there along with the error code.
TEST(ProbeMouse, DescribesTheElementUnderThePointer) {
  InstalledDesktop desk(kEditor);
  StderrCapture err;
  ax_probe_mouse();
  desk.sim().input().warp_cursor({1000, 1000});
  ax_probe_mouse();
  EXPECT_EQ(err.text(),
            "ax_probe_mouse @(20,15): role=AXButton sub= id=play title=\"Play\" desc=\"\"  actions: AXPress\n"
            "ax_probe_mouse: nothing at (1000,1000) err -25212\n");
}

// Marked items print as [x], with their titles normalised: the check mark is dropped, and "
// Three," loses its leading space and trailing comma. " Three," counts as marked through the mark
// in its value. The empty item prints as a separator, and the submenu "Two" is listed without its
// children.
TEST(PopupDump, ListsTheItemsWithTheirMarksAndClosesThePopup) {
  InstalledDesktop desk(kEditor);
  StderrCapture err;
  ax_dump_popup_by_id("com.example.Editor", "menu", "", 0);
  EXPECT_EQ(err.text(), R"(=== popup id=menu ===
[x] One
- (separator)
- Two
[x] Three
=== end popup id=menu ===
)");
  auto lines = desk.lines();
  ASSERT_GE(lines.size(), 3u);
  // Closing the popup shows up as a cancel that names the trigger with its value, followed by a
  // key-down posted to pid 501.
  EXPECT_EQ(lines[lines.size() - 3], "popup.cancel com.example.Editor menu(Dialog 1)");
  EXPECT_EQ(lines[lines.size() - 2], "key.post pid=501 code=53 flags=0x0 down");
}

TEST(PopupDump, SaysWhenTheTriggerOrThePopupIsMissing) {
  // Replacing the first quoted "delay", which is 7 characters with its quotes, by "never" makes
  // the popup never open. The key "delay_ms" is untouched because it is not followed by a quote.
  // The virtual clock keeps the 100 ms waits from costing real time.
  InstalledDesktop desk(std::string(kEditor).replace(std::string(kEditor).find("\"delay\""), 7, "\"never\""),
                        /*virtual_clock=*/true);
  StderrCapture err;
  // "Other track" matches no trigger value. The next call matches the button's value "Dialog 1",
  // but its popup never appears.
  ax_dump_popup_by_id("com.example.Editor", "menu", "Other track", 100);
  ax_dump_popup_by_id("com.example.Editor", "menu", "Dialog 1", 100);
  EXPECT_EQ(err.text(),
            "ax_dump_popup: trigger 'menu' not found\n"
            "ax_dump_popup: 'menu' popup did not appear\n");
  // The show-menu request went out on its own queue; let it land before the machine goes.
  EXPECT_TRUE(desk.sim().journal().wait_for("popup.show", 0, std::chrono::seconds(5)));
}

}  // namespace
}  // namespace zimbrel::macos
