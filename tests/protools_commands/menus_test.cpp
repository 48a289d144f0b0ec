// The Pro Tools menu commands run in this process on a simulated desktop, with a fake scripting
// service for the track list: check-mark rules of menu-bar items, the popup lists and `popup`
// (identifier, match value, title path, mode, time-out), and the inspection commands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protools/fake_service.hpp"
#include "protools_commands/run_command.hpp"
#include "sim/default_fixture.hpp"
#include "support/sim_desktop.hpp"
#include "support/stderr_capture.hpp"

namespace {

using namespace zimbrel;
using test::Lines;
using test::only;
using test::run;

// Wraps an inner JSON object as {"protools":{"menu":...}}, the form the commands are run in.
std::string menu(std::string_view inner) { return "{\"protools\":{\"menu\":" + std::string(inner) + "}}"; }

// Each test gets its own fake scripting service and a freshly installed simulated desktop, so
// check marks and popup states never carry over between tests.
class ProToolsMenus : public ::testing::Test {
 protected:
  test::FakeService service;
  test::InstalledDesktop desk;
};

TEST_F(ProToolsMenus, OnAndOffPressOnlyWhenTheMarkSaysSo) {
  const std::string loop = R"({"options":{"item":"LoopRecord","state":")";
  // Loop Record starts unchecked, so the states on, on, off, off, off, on press it three times: at
  // the first on, at the first off and at the last on. The other three states already match the
  // mark.
  for (const char* state : {"on", "on", "off", "off", "off", "on"})
    ASSERT_TRUE(run(menu(R"({"menu_bar":)" + loop + state + "\"}}}")));
  const Lines expected(3, "menu.press com.avid.ProTools Options>Loop Record");
  EXPECT_EQ(only(desk.lines(), {"menu.press"}), expected);
}

TEST_F(ProToolsMenus, AMenuBarItemOfAProToolsThatIsNotRunningSucceedsQuietly) {
  // With Pro Tools not running, both commands return success. They must not press anything, launch
  // the application or open a document.
  ASSERT_TRUE(desk.sim().person().quit("com.avid.ProTools"));
  desk.mark();
  EXPECT_TRUE(run(menu(R"({"menu_bar":{"edit":{"item":"Copy"}}})")));
  EXPECT_TRUE(run(menu(R"({"menu_bar":{"options":{"item":"LoopRecord","state":"on"}}})")));
  EXPECT_EQ(only(desk.lines(), {"menu.press", "app.launch", "app.open"}), Lines{});
}

TEST_F(ProToolsMenus, EachPopupListChoosesItsPathInItsOwnPopup) {
  // With the track list refused, the per-track Rename falls back to the first name button, which
  // is why its expected trigger is "Dialog 1".
  service.refuse(3);  // no track list: the per-track list uses the first name button
  struct Case {
    const char* command;
    const char* press;  // the journal's last popup.press (or .submenu) line after "com.avid.ProTools "
  };
  const Case cases[] = {
      {R"({"track_list":{"item":"ShowOnlyMidiTracks"}})", "SHlb Show Only>MIDI Tracks"},
      {R"({"track_list":{"item":"HideAllTracks"}})", "SHlb Hide All Tracks"},
      {R"({"group_list":{"item":"DisplayMixGroups"}})", "EGlb Display>Mix Groups"},
      {R"({"clip_list":{"item":"SortByName"}})", "ARlc Sort by>Name"},
      // An item with a submenu of its own: pressing it opens the submenu.
      {R"({"clip_list":{"item":"TimelineDropOrder"}})", "ARlc Timeline Drop Order"},
      {R"({"clip_filter":{"item":"WholeFileClips"}})", "SBfb Whole File Clips"},
      {R"({"track_name":{"item":"Rename"}})", "name(Dialog 1) Rename..."},
      {R"({"nudge_value":{"item":"HalfFrame"}})", "sta0(1 frame) 1/2 frame"},
      {R"({"grid_value":{"item":"HalfFrame"}})", "Valu(1 frame) 1/2 frame"},
      {R"({"popup":{"id":"SHlb","path":["Sort Tracks by","Voice"]}})", "SHlb Sort Tracks by>Voice"},
  };
  for (const auto& c : cases) {
    desk.mark();
    ASSERT_TRUE(run(menu(c.command))) << c.command;
    const Lines acted = only(desk.lines(), {"popup.press", "popup.submenu"});
    ASSERT_FALSE(acted.empty()) << c.command;
    // The cut keeps the space after the event kind, hence the leading space in the expected text.
    // It also lets a popup.submenu line match a popup.press case.
    EXPECT_EQ(acted.back().substr(acted.back().find(' ')), std::string(" com.avid.ProTools ") + c.press) << c.command;
    // At most one press per command: the path is chosen inside the one popup, and no other popup
    // is pressed along the way.
    EXPECT_LE(only(desk.lines(), {"popup.press"}).size(), 1u) << c.command;
  }
}

TEST_F(ProToolsMenus, ModesPressTheLastItemByItsMark) {
  // Clip-filter items flip their mark when pressed, and keep it for the next opening.
  const char* filter = R"({"clip_filter":{"item":"Audio","state":"%s"}})";
  auto with_state = [&](const char* state) {
    std::string c = filter;
    // The %s is replaced by hand; it is not a printf format.
    c.replace(c.find("%s"), 2, state);
    return menu(c);
  };
  // The Audio filter starts unmarked. So off, on, on, off, off, toggle, toggle press it at the
  // first on, at the first off and at both toggles: four presses.
  for (const char* state : {"off", "on", "on", "off", "off", "toggle", "toggle"}) ASSERT_TRUE(run(with_state(state)));
  const Lines expected(4, "popup.press com.avid.ProTools SBfb Audio");
  EXPECT_EQ(only(desk.lines(), {"popup.press"}), expected);
}

TEST_F(ProToolsMenus, PopupBringsItsTargetForwardAndWalksAtMostFifteenTitles) {
  ASSERT_TRUE(desk.sim().person().make_front("com.apple.finder"));
  desk.mark();
  std::string path;
  // Twenty titles, more than the fifteen the walk allows. The command still succeeds, but after
  // opening the popup it gives up the walk.
  for (int i = 0; i < 20; ++i) path += std::string(i ? "," : "") + "\"Show Only\"";
  ASSERT_TRUE(run(menu(R"({"popup":{"id":"SHlb","path":[)" + path + "]}}")));
  const Lines lines = desk.lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(lines.front().starts_with("app.activate com.avid.ProTools")) << lines.front();
  // The popup opened and the walk was given up; nothing pressed, nothing left open.
  EXPECT_EQ(only(lines, {"popup.press"}), Lines{});
  EXPECT_EQ(only(lines, {"popup.show"}).size(), 1u);

  // An empty path only brings the target forward.
  ASSERT_TRUE(desk.sim().person().make_front("com.apple.finder"));
  desk.mark();
  ASSERT_TRUE(run(menu(R"({"popup":{"id":"SHlb","path":[]}})")));
  // With an empty path, the only activation or popup line is the one that brings Pro Tools
  // forward; no popup is shown.
  EXPECT_EQ(only(desk.lines(), {"app.activate", "popup."}).size(), 1u);
}

// A machine with two name buttons and popups that never open, on the virtual clock.
constexpr std::string_view kTracks = R"({
  "clock": "virtual",
  "frontmost": "com.avid.ProTools",
  "apps": [{
    "bundle_id": "com.avid.ProTools", "running": true, "pid": 501,
    "windows": [{"role": "AXWindow", "title": "Edit: Reel", "children": [
      {"role": "AXButton", "id": "name", "value": "Dialog 1", "popup": "track_name", "frame": [10, 10, 100, 20]},
      {"role": "AXButton", "id": "name", "value": "FX \"2\" \\ wet", "popup": "track_name", "frame": [10, 40, 100, 20]},
      {"role": "AXButton", "id": "name", "value": "Walla", "popup": "track_name", "frame": [10, 70, 100, 20]},
      {"role": "AXButton", "id": "stuck", "popup": "stuck", "frame": [10, 100, 100, 20]}
    ]}],
    "popups": {
      "track_name": {"open": "delay", "delay_ms": 30, "items": "track_name"},
      "stuck": {"open": "never", "items": ["Anything"]}
    }
  }]
})";

// The request body that every track-name case must send first: all tracks, no inversion and a
// limit of 0.
const std::string kTrackListRequest =
    R"(3 {"track_filter_list":[{"filter":"TLFilter_All","is_inverted":false}],"pagination_request":{"limit":0,"offset":0}})"
    "\n";

// Each case checks that the press lands on the name button whose value equals the selected track's
// name after JSON decoding, which takes one round of unescaping.
TEST(ProToolsTrackName, ThePopupOfTheFirstSelectedTrackByItsNameDecodedOnce) {
  test::FakeService service;
  ASSERT_TRUE(service.running());
  test::InstalledDesktop desk(kTracks, true);
  struct Case {
    const char* reply;  // the track list; nullptr: refused
    const char* trigger;
  };
  const Case cases[] = {
      // The first selected track with a name; later selected ones are not touched.
      {R"({"track_list":[{"name":"Dialog 1","track_attributes":{"is_selected":"TAState_None"}},)"
       R"({"track_attributes":{"is_selected":"TAState_Set"}},)"
       R"({"name":"FX \"2\" \\ wet","track_attributes":{"is_selected":"TAState_Set"}},)"
       R"({"name":"Walla","track_attributes":{"is_selected":"Set"}}]})",
       "name(FX \"2\" \\ wet)"},
      {R"({"track_list":[{"name":"Dialog 1","is_selected":"TAState_None"},{"name":"Walla","is_selected":"Set"}]})",
       "name(Walla)"},
      // No selected track, and no answer at all: the first name button.
      {R"({"track_list":[{"name":"Walla","is_selected":"TAState_None"},{"name":"FX","is_selected":"Se"}]})",
       "name(Dialog 1)"},
      {nullptr, "name(Dialog 1)"},
  };
  // The cases show that only "TAState_Set" and "Set" count as selected: "Se" and "TAState_None" do
  // not. A selected track without a name is skipped. When there is no selected name at all, or the
  // list is refused, the first name button is used.
  for (const auto& c : cases) {
    service.reset();
    if (c.reply) {
      service.reply(3, c.reply);
    } else {
      service.refuse(3);
    }
    desk.mark();
    ASSERT_TRUE(run(menu(R"({"track_name":{"item":"Pin"}})")));
    EXPECT_EQ(only(desk.lines(), {"popup.press"}),
              Lines{std::string("popup.press com.avid.ProTools ") + c.trigger + " Pin"})
        << c.trigger;
    EXPECT_TRUE(service.bodies().starts_with(kTrackListRequest)) << service.bodies();
  }
}

// The "stuck" popup never opens, so each command waits out its full time-out on the virtual clock.
// Even so, the command still returns success and writes "popup did not appear".
TEST(ProToolsPopupTimeout, ListsWaitTwoSecondsAndPopupItsOwnTimeOut) {
  test::InstalledDesktop desk(kTracks, true);
  struct Case {
    const char* popup;
    std::int64_t waited;  // at least, on the machine's clock
  };
  const Case cases[] = {
      {R"({"popup":{"id":"stuck","path":["Anything"]}})", 2000},
      {R"({"popup":{"id":"stuck","path":["Anything"],"timeout_ms":300}})", 300},
      {R"({"popup":{"id":"stuck","path":["Anything"],"timeout_ms":0}})", 1500},
  };
  for (const auto& c : cases) {
    // A new capture for each case keeps one case's message from satisfying the next case's check.
    test::StderrCapture err;
    const std::int64_t start = desk.sim().clock().now_ms();
    ASSERT_TRUE(run(menu(c.popup)));
    const std::int64_t waited = desk.sim().clock().now_ms() - start;
    EXPECT_GE(waited, c.waited) << c.popup;
    // The upper bound of 200 ms keeps an overly long wait from passing just because it is at least
    // the time-out.
    EXPECT_LT(waited, c.waited + 200) << c.popup;
    EXPECT_NE(err.text().find("popup did not appear"), std::string::npos) << err.text();
  }
}

TEST_F(ProToolsMenus, VerifyWritesTheHeaderAndOneLinePerPopupList) {
  test::StderrCapture err;
  ASSERT_TRUE(run(menu(R"({"verify":{}})")));
  // Exact output: a header, then one line for each of the seven popup lists in a fixed order. Each
  // line gives the label, the trigger id, whether the trigger is per track, and what the lookup by
  // id found.
  EXPECT_EQ(err.text(),
            "=== menu trigger verify ===\n"
            "[Track List] id=SHlb per_track=false: ax_find_by_id: 'SHlb' -> role=AXButton title=\"Tracks\" desc=\"\"\n"
            "[Group List] id=EGlb per_track=false: ax_find_by_id: 'EGlb' -> role=AXButton title=\"Groups\" desc=\"\"\n"
            "[Clip List] id=ARlc per_track=false: ax_find_by_id: 'ARlc' -> role=AXButton title=\"Clips\" desc=\"\"\n"
            "[Clip Filter] id=SBfb per_track=false: ax_find_by_id: 'SBfb' -> role=AXButton title=\"\" "
            "desc=\"Clip List Filter\"\n"
            "[Track Name] id=name per_track=true: ax_find_by_id: 'name' -> role=AXButton title=\"\" desc=\"\"\n"
            "[Nudge Value] id=sta0 per_track=false: ax_find_by_id: 'sta0' -> role=AXPopUpButton title=\"Nudge\" "
            "desc=\"\"\n"
            "[Grid Value] id=Valu per_track=false: ax_find_by_id: 'Valu' -> role=AXPopUpButton title=\"Grid\" "
            "desc=\"\"\n");
}

TEST_F(ProToolsMenus, VerifyWithoutProToolsEndsItsLabelsWithALineEnd) {
  ASSERT_TRUE(desk.sim().person().quit("com.avid.ProTools"));
  test::StderrCapture err;
  ASSERT_TRUE(run(menu(R"({"verify":{}})")));
  // With no Pro Tools to look in, each label is written with nothing after it. The labels run
  // together on one line, and a single line end closes it.
  EXPECT_EQ(err.text(),
            "=== menu trigger verify ===\n"
            "[Track List] id=SHlb per_track=false: [Group List] id=EGlb per_track=false: "
            "[Clip List] id=ARlc per_track=false: [Clip Filter] id=SBfb per_track=false: "
            "[Track Name] id=name per_track=true: [Nudge Value] id=sta0 per_track=false: "
            "[Grid Value] id=Valu per_track=false: \n");
}

TEST_F(ProToolsMenus, InspectionCommandsWriteWhatTheBridgeSees) {
  struct Case {
    const char* command;
    const char* written;  // a part of what standard error shows
  };
  const Case cases[] = {
      {R"({"find":{"id":"nothing-has-this"}})", "ax_find_by_id: 'nothing-has-this' not found\n"},
      {R"({"find":{"id":"ARlc"}})", "ax_find_by_id: 'ARlc' -> role=AXButton title=\"Clips\""},
      {R"({"dump":{"target":"None"}})", "ax_dump_tree: no pid for \n"},
      {R"({"dump":{"max_depth":0}})", "AXApplication"},
      {R"({"dump_popup":{"id":"name","match_value":"FX 1"}})", "Rename..."},
      {R"({"dump_popup":{"id":"no-such-trigger"}})", "ax_dump_popup: trigger 'no-such-trigger' not found\n"},
      {R"({"probe":{}})", "AXWindow"},
  };
  for (const auto& c : cases) {
    test::StderrCapture err;
    ASSERT_TRUE(run(menu(c.command))) << c.command;
    EXPECT_NE(err.text().find(c.written), std::string::npos) << c.command << "\n" << err.text();
  }
  // Nothing was pressed and no popup left open.
  EXPECT_EQ(only(desk.lines(), {"popup.press", "menu.press"}), Lines{});
}

TEST_F(ProToolsMenus, DumpPopupBringsProToolsForwardWhateverIsInFront) {
  ASSERT_TRUE(desk.sim().person().make_front("com.apple.finder"));
  desk.mark();
  test::StderrCapture err;
  ASSERT_TRUE(run(menu(R"({"dump_popup":{"id":"SHlb"}})")));
  const Lines lines = desk.lines();
  ASSERT_FALSE(lines.empty());
  // Dumping a popup needs it open, so Pro Tools is activated first even though the Finder was
  // frontmost.
  EXPECT_TRUE(lines.front().starts_with("app.activate com.avid.ProTools")) << lines.front();
}

}  // namespace
