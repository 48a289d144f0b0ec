// Windows, buttons, check boxes and waits on the simulated desktop. The waits run on the
// machine's virtual clock: each pass sleeps 10 ms, so the time a wait took tells its passes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "macos/waits.hpp"
#include "macos/windows.hpp"
#include "platform/clock.hpp"
#include "support/sim_desktop.hpp"
#include "support/stderr_capture.hpp"

namespace zimbrel::macos {
namespace {

using test::InstalledDesktop;
using test::StderrCapture;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The Editor app, frontmost in kEditor, so a wait for its focus succeeds before any sleep.
constexpr const char* kBundle = "com.example.Editor";

// Editor has three windows: two titled "Bounce", the first without a close button, holding one
// button, a group with a button nested inside another, and two check boxes, Offline at 0 and
// Import at 1; the second "Bounce" holds only "Second"; "Mix Window" holds an untitled button
// described TaskProgressView. The Empty app runs with no windows, and com.example.Absent, used
// below, is not on the desktop at all.
constexpr const char* kEditor = R"({
  "frontmost": "com.example.Editor",
  "apps": [{
    "bundle_id": "com.example.Editor", "running": true, "pid": 501,
    "windows": [
      {"role": "AXWindow", "title": "Bounce", "close_button": false, "children": [
        {"role": "AXButton", "title": "Cancel"},
        {"role": "AXGroup", "children": [
          {"role": "AXButton", "title": "Options", "children": [{"role": "AXButton", "title": "Bounce"}]},
          {"role": "AXButton", "description": "Bounce"}]},
        {"role": "AXCheckBox", "title": "Offline", "value": 0},
        {"role": "AXCheckBox", "title": "Import", "value": 1}]},
      {"role": "AXWindow", "title": "Bounce", "children": [{"role": "AXButton", "title": "Second"}]},
      {"role": "AXWindow", "title": "Mix Window", "children": [
        {"role": "AXButton", "description": "TaskProgressView"}]}
    ]
  }, {
    "bundle_id": "com.example.Empty", "running": true, "pid": 502
  }]
})";

// The search walks the window's tree depth first, so the "Bounce" nested under "Options" is logged
// and pressed before its untitled sibling described "Bounce" is reached; a description alone never
// matches a title. The recorded press names the window, then the button, joined by ">".
TEST(PressButton, SearchesTheFirstWindowSoTitledIntoButtonsAndLogsWhatItPasses) {
  InstalledDesktop desk(kEditor);
  StderrCapture err;
  pressButton(kBundle, "Bounce", "Bounce");
  EXPECT_EQ(err.text(),
            "[pressButton] window: 'Bounce' (looking for 'Bounce')\n"
            "[pressButton] found button: 'Cancel'\n"
            "[pressButton] found button: 'Options'\n"
            "[pressButton] found button: 'Bounce'\n"
            "[pressButton] button 'Bounce' PRESSED\n");
  EXPECT_THAT(desk.lines(), ElementsAre("button.press com.example.Editor Bounce>Bounce"));
}

// Windows are matched by whole title in order, each one passed is logged, and only the first equal
// window is searched, so neither call reaches "Second". Untitled buttons are logged with their
// description, Mix Window's close button included.
TEST(PressButton, LogsEveryWindowPassedAndStopsAtTheFirstEqualOne) {
  InstalledDesktop desk(kEditor);
  StderrCapture err;
  pressButton(kBundle, "Mix Window", "Second");  // only in the second "Bounce" window
  pressButton(kBundle, "Bounce", "Second");
  EXPECT_EQ(err.text(),
            "[pressButton] window: 'Bounce' (looking for 'Mix Window')\n"
            "[pressButton] window: 'Bounce' (looking for 'Mix Window')\n"
            "[pressButton] window: 'Mix Window' (looking for 'Mix Window')\n"
            "[pressButton] button with no title, desc: 'close button'\n"
            "[pressButton] button with no title, desc: 'TaskProgressView'\n"
            "[pressButton] button 'Second' NOT FOUND\n"
            "[pressButton] window: 'Bounce' (looking for 'Bounce')\n"
            "[pressButton] found button: 'Cancel'\n"
            "[pressButton] found button: 'Options'\n"
            "[pressButton] found button: 'Bounce'\n"
            "[pressButton] button with no title, desc: 'Bounce'\n"
            "[pressButton] button 'Second' NOT FOUND\n");
  // A button not found records no press.
  EXPECT_THAT(desk.lines(), IsEmpty());
}

// An empty window title takes the first window with no window log line and marks the press "first
// window"; an app with no windows and an app not on the desktop both return with no output at all.
TEST(PressButton, AnEmptyTitleNamesTheFirstWindow) {
  InstalledDesktop desk(kEditor);
  StderrCapture err;
  pressButton(kBundle, "", "Cancel");
  pressButton("com.example.Empty", "", "Cancel");  // no windows: nothing at all
  pressButton("com.example.Absent", "Bounce", "Cancel");
  EXPECT_EQ(err.text(),
            "[pressButton] found button: 'Cancel'\n"
            "[pressButton] first window, button 'Cancel' PRESSED\n");
  EXPECT_THAT(desk.lines(), ElementsAre("button.press com.example.Editor Bounce>Cancel"));
}

TEST(SetCheckbox, PressesOnlyWhenTheStateDiffers) {
  struct Case {
    const char* box;
    bool wanted;
    bool pressed;
  };
  // Offline starts at 0 and Import at 1, so only asking Offline on or Import off presses; a
  // missing box presses nothing.
  for (auto [box, wanted, pressed] :
       {Case{"Offline", true, true}, Case{"Offline", false, false}, Case{"Import", true, false},
        Case{"Import", false, true}, Case{"Missing", true, false}}) {
    // A fresh desktop for each case, since a press changes the box's value for any later case.
    InstalledDesktop desk(kEditor);
    setCheckbox(kBundle, "Bounce", box, wanted);
    EXPECT_EQ(desk.lines().size(), pressed ? 1u : 0u) << box << " " << wanted;
  }
  InstalledDesktop desk(kEditor);
  setCheckbox(kBundle, "", "Offline", true);  // no window has an empty title
  // Window titles are matched whole here too: a prefix of "Bounce" finds nothing, and unlike
  // pressButton an empty title does not mean the first window.
  setCheckbox(kBundle, "Bounc", "Offline", true);
  EXPECT_THAT(desk.lines(), IsEmpty());
  setCheckbox(kBundle, "Bounce", "Offline", true);
  // The press records the box's new value, 1 after Offline was 0.
  EXPECT_THAT(desk.lines(), ElementsAre("checkbox.press com.example.Editor Bounce>Offline value=1"));
}

// Unlike the other calls, focusWindow takes any window whose title contains the text, case
// sensitive, and returns whether it acted.
TEST(FocusWindow, RaisesTheFirstWindowHoldingTheText) {
  InstalledDesktop desk(kEditor);
  // The empty text returns false and touches nothing, even though every title contains it.
  EXPECT_FALSE(focusWindow(kBundle, ""));
  EXPECT_FALSE(focusWindow(kBundle, "mix"));  // case counts
  EXPECT_FALSE(focusWindow("com.example.Absent", "Mix"));
  EXPECT_THAT(desk.lines(), IsEmpty());
  // On success the window is raised first, then set as the app's AXMainWindow and AXFocusedWindow,
  // in that order.
  EXPECT_TRUE(focusWindow(kBundle, "Mix"));
  EXPECT_THAT(desk.lines(), ElementsAre("window.raise com.example.Editor Mix Window",
                                        "window.focus com.example.Editor AXMainWindow Mix Window",
                                        "window.focus com.example.Editor AXFocusedWindow Mix Window"));
}

// closeWindow matches whole titles only and tries just the first window with that title.
TEST(CloseWindow, PressesTheCloseButtonOfTheFirstEqualWindowOnly) {
  InstalledDesktop desk(kEditor);
  closeWindow(kBundle, "Bounce");  // the first has no close button; the second is not tried
  closeWindow(kBundle, "Mix");
  EXPECT_THAT(desk.lines(), IsEmpty());
  closeWindow(kBundle, "Mix Window");
  EXPECT_THAT(desk.lines(), ElementsAre("window.close com.example.Editor Mix Window"));
}

// The expected passes fix each wait's step: focus makes one pass per 10 ms of time-out (500 gives
// 50), while window, dialog and element waits make one per 50 ms, rounded up (5000 gives 100, 75
// gives 2, 250 gives 5). Each wait checks before it sleeps, so a condition already true costs no
// pass; a time-out of 0 or -1, or a focus wait on an app not running, returns false with no pass.
TEST(Waits, RunTheirPassesByStepAndTimeOut) {
  struct Case {
    const char* what;
    std::function<bool()> wait;
    bool result;
    int passes;  // sleeps of 10 ms
  };
  // An element never seen ends its wait after four passes: with 10000 ms that counts as closed and
  // returns true, but with 200 ms the four 50 ms passes reach the time-out and it returns false;
  // an element that stays runs all 1000 ms as 20 passes. An empty window text never matches, so
  // that wait runs its full 100 ms.
  const Case cases[] = {
      {"focus of a background app, 500", [] { return waitForFocus("com.example.Empty", 500); }, false, 50},
      {"focus of the front app", [] { return waitForFocus(kBundle, 500); }, true, 0},
      {"focus, 0", [] { return waitForFocus(kBundle, 0); }, false, 0},
      {"focus, not running", [] { return waitForFocus("com.example.Absent", 500); }, false, 0},
      {"window never there, 5000", [] { return waitForWindow(kBundle, "Plug-in", 5000); }, false, 100},
      {"window never there, 75", [] { return waitForWindow(kBundle, "Plug-in", 75); }, false, 2},
      {"window there", [] { return waitForWindow(kBundle, "Mix", 5000); }, true, 0},
      {"window with an empty text", [] { return waitForWindow(kBundle, "", 100); }, false, 2},
      {"window, -1", [] { return waitForWindow(kBundle, "Mix", -1); }, false, 0},
      {"dialog never there, 250", [] { return waitForDialogToClose(kBundle, 250); }, false, 5},
      {"element never there, 10000", [] { return waitForElementToClose(kBundle, "Spinner", 10000); }, true, 4},
      {"element never there, 200", [] { return waitForElementToClose(kBundle, "Spinner", 200); }, false, 4},
      {"element that stays, 1000", [] { return waitForElementToClose(kBundle, "TaskProgress", 1000); }, false, 20},
      {"element, 0", [] { return waitForElementToClose(kBundle, "TaskProgress", 0); }, false, 0},
  };
  for (const auto& c : cases) {
    // With the virtual clock, sleeps move the simulated clock rather than real time, so the
    // elapsed milliseconds divided by 10 count the passes exactly.
    InstalledDesktop desk(kEditor, /*virtual_clock=*/true);
    auto before = desk.sim().clock().now_ms();
    EXPECT_EQ(c.wait(), c.result) << c.what;
    EXPECT_EQ(desk.sim().clock().now_ms() - before, c.passes * 10) << c.what;
  }
}

TEST(Waits, SeeWindowsComeAndGo) {
  // The Processing template is a dialog that closes itself 120 ms after opening and holds a
  // progress bar described "progress bar".
  InstalledDesktop desk(R"({
    "frontmost": "com.example.Editor",
    "apps": [{"bundle_id": "com.example.Editor", "running": true, "templates": {
      "Processing": {"role": "AXWindow", "subrole": "AXDialog", "title": "Processing", "auto_close_ms": 120,
                     "children": [{"role": "AXProgressIndicator", "description": "progress bar"}]}}}]})",
                        /*virtual_clock=*/true);
  // person acts on the simulated desktop, opening windows now or after a delay.
  auto& person = desk.sim().person();
  // Time moves only by the waits' own sleeps, as if each look came right after the one before:
  // otherwise, between two waits, the clock jumps to the dialog's closing when nothing has moved
  // it for a moment (a loaded machine), and the second wait never sees the dialog open.
  const platform::Polling still(desk.sim().clock());
  // The dialog opens 300 ms from now; waitForWindow with "Process" keeps polling until then, since
  // it matches by contained text.
  ASSERT_TRUE(person.open_window_later(kBundle, "Processing", 300));
  EXPECT_TRUE(waitForWindow(kBundle, "Process", 5000));
  // Once open, the dialog closes itself within 120 ms, well inside 5000.
  EXPECT_TRUE(waitForDialogToClose(kBundle, 5000));
  // A dialog that is open before the wait and stays past its time-out.
  ASSERT_TRUE(person.open_window(kBundle, "Processing"));
  // The 50 ms time-out ends before the 120 ms auto-close, so the dialog is still open and the wait
  // returns false.
  EXPECT_FALSE(waitForDialogToClose(kBundle, 50));
  // Its progress bar, seen and then gone with it: the wait lasts past the 200 mark.
  EXPECT_TRUE(waitForElementToClose(kBundle, "progress", 100000));
  auto lines = desk.lines();
  // Each auto-close records one window.close, so a count of 2 shows both Processing dialogs
  // closed.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "window.close com.example.Editor Processing"), 2);
}

}  // namespace
}  // namespace zimbrel::macos
