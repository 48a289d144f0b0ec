// Toggles, version-up, export and preferences, run in this process against a fake scripting
// service and a simulated desktop; version-up on real files in a temporary session folder.
#include <gtest/gtest.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

#include "protools/fake_service.hpp"
#include "protools_commands/run_command.hpp"
#include "support/files.hpp"
#include "support/sim_desktop.hpp"
#include "support/stderr_capture.hpp"
#include "support/support.hpp"

namespace fs = std::filesystem;

namespace {

using namespace zimbrel;
using test::Lines;
using test::only;
using test::run;
// Wraps an inner JSON object as the value of "protools", the command form that run() reads;
// protools(R"({"prefs":{}})") gives {"protools":{"prefs":{}}}.
std::string protools(std::string_view inner) { return "{\"protools\":" + std::string(inner) + "}"; }

// The fake service's answer to request 43, as {"session_path":{"path":...}}; nlohmann's dump
// escapes the path, so a path with quotes or control characters still gives valid JSON.
std::string session_path_reply(const std::string& path) {
  return nlohmann::json{{"session_path", {{"path", path}}}}.dump();
}

// Each test gets a fresh fake scripting service and a temporary home, and the session folder lives
// inside that home. session() primes request 43's reply, so it must come after the folder exists
// and before the command runs.
class VersionUp : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(service.running()); }

  // A session file in its folder; the service names it as the session's path.
  std::string session(const std::string& file) {
    // The file holds "session <name>" so that a later read can tell this file from any other,
    // wherever it has been moved.
    const std::string path = folder() + "/" + file;
    test::write_file(path, "session " + file);
    // Clearing the service here means bodies() afterwards holds only the requests of the next run;
    // the second version-up test depends on this.
    service.reset();
    service.reply(43, session_path_reply(path));
    return path;
  }
  // The folder name contains a space, so every session path and save location in these tests
  // carries one.
  std::string folder() const { return home.path() + "/Reel 1"; }
  std::string save_as(const std::string& name) const {
    // The three request bodies expected from a successful version-up: 18 and 43 with empty bodies,
    // then 19 saving under the new name in the same folder, with a trailing slash. Doubled braces
    // are fmt's literal braces.
    return fmt::format("18 {{}}\n43 {{}}\n19 {{\"session_name\":\"{}\",\"session_location\":\"{}/\"}}\n", name,
                       folder());
  }

  test::FakeService service;
  test::TempHome home;
};

// Cases taken from the expected names. The first number field is bumped and keeps at least two
// digits: 05 becomes 06, 0009 becomes 10, 99 becomes 100, and 9a becomes 10. Fields like v2 or v2b
// are not numbers. With no number, _01 is appended. A tag replaces whatever follows the number.
// Only the last extension is dropped, and ".ptx" alone counts as a name.
TEST_F(VersionUp, TheNextNameAndTheOldFileInZold) {
  struct Case {
    const char* file;
    const char* tag;  // nullptr: none
    const char* name;
  };
  const Case cases[] = {
      {"Film_R3_05.ptx", nullptr, "Film_R3_06"}, {"Film_R3_05.ptx", "MX", "Film_R3_06_MX"},
      {"Film_05_ED.ptx", nullptr, "Film_06_ED"}, {"Film_05_ED.ptx", "MX", "Film_06_MX"},
      {"Film.ptx", nullptr, "Film_01"},          {"Film.ptx", "MX", "Film_01_MX"},
      {"Film_v2b.ptx", nullptr, "Film_v2b_01"},  {"Reel_9a_mix.ptx", nullptr, "Reel_10_mix"},
      {"Film_05_12.ptx", nullptr, "Film_06_12"}, {"Film_0009_x.ptx", nullptr, "Film_10_x"},
      {"Film_v2_9.ptx", "MX", "Film_v2_10_MX"},  {"Film__1.ptx", nullptr, "Film__02"},
      {"Film_99.ptx", nullptr, "Film_100"},      {".ptx", nullptr, ".ptx_01"},
      {"Film.v2.ptx", nullptr, "Film.v2_01"},    {"Film_9999999999999998_x.ptx", nullptr, "Film_9999999999999999_x"},
  };
  for (const auto& c : cases) {
    // Removing and remaking the folder means no zOLD or old file from the previous case affects
    // the next one.
    fs::remove_all(folder());
    fs::create_directories(folder());
    const std::string path = session(c.file);
    // With tag MX the inner object is {"tag":"MX"}; with no tag it is {}.
    const std::string tag = c.tag ? fmt::format(R"({{"tag":"{}"}})", c.tag) : "{}";
    ASSERT_TRUE(run(protools(R"({"version_up":)" + tag + "}"))) << c.file;
    EXPECT_EQ(service.bodies(), save_as(c.name)) << c.file;
    // The session file must be gone from the folder and sit in zOLD unchanged.
    EXPECT_FALSE(fs::exists(path)) << c.file;
    EXPECT_EQ(test::read_file(folder() + "/zOLD/" + c.file), std::string("session ") + c.file) << c.file;
  }
}

// The second run finds zOLD already made by the first and moves into it. Its name follows Film_02,
// and only its own three requests are recorded.
TEST_F(VersionUp, ASecondVersionUpReusesZold) {
  fs::create_directories(folder());
  session("Film_01.ptx");
  ASSERT_TRUE(run(protools(R"({"version_up":{}})")));
  session("Film_02.ptx");
  ASSERT_TRUE(run(protools(R"({"version_up":{}})")));
  EXPECT_EQ(service.bodies(), save_as("Film_03"));
  std::vector<std::string> old;
  for (const auto& e : fs::directory_iterator(folder() + "/zOLD")) old.push_back(e.path().filename());
  // directory_iterator gives no fixed order, so the names are sorted before they are compared.
  std::sort(old.begin(), old.end());
  EXPECT_EQ(old, (std::vector<std::string>{"Film_01.ptx", "Film_02.ptx"}));
}

// A backup with the same name already in zOLD makes the command fail with PathAlreadyExists, but
// only after the save: the new version exists, and neither old file is overwritten.
TEST_F(VersionUp, AnOlderBackupInZoldIsNeverReplaced) {
  fs::create_directories(folder() + "/zOLD");
  test::write_file(folder() + "/zOLD/Film_05.ptx", "older backup");
  const std::string path = session("Film_05.ptx");
  EXPECT_EQ(run(protools(R"({"version_up":{}})")), fail(Error::PathAlreadyExists));
  // The new version was saved; both old files are where they were.
  EXPECT_EQ(service.bodies(), save_as("Film_06"));
  EXPECT_EQ(test::read_file(path), "session Film_05.ptx");
  EXPECT_EQ(test::read_file(folder() + "/zOLD/Film_05.ptx"), "older backup");
}

// A zOLD that is a regular file fails the move with NotDir and prints nothing. A zOLD that is a
// symlink to a missing folder fails with PathAlreadyExists and prints a line naming the link's
// target. In both cases the save has already happened.
TEST_F(VersionUp, AFailedMoveLeavesTheOldFileInPlaceAndADanglingZoldIsNamed) {
  struct Case {
    const char* what;
    bool dangling;  // zOLD is a link to nothing, else a file
    Error error;
    std::string printed;  // on standard error
  };
  const Case cases[] = {
      {"a file where the folder goes", false, Error::NotDir, ""},
      {"a link to nothing", true, Error::PathAlreadyExists,
       fmt::format("version up: {0}/zOLD is a link to {0}/Old takes, which does not exist\n", folder())},
  };
  for (const auto& c : cases) {
    fs::remove_all(folder());
    fs::create_directories(folder());
    if (c.dangling) {
      // create_symlink(target, link) makes zOLD point at "Old takes", which is never created.
      fs::create_symlink(folder() + "/Old takes", folder() + "/zOLD");
    } else {
      test::write_file(folder() + "/zOLD", c.what);
    }
    const std::string path = session("Film_05.ptx");
    // The capture starts before the run so it catches whatever the command prints.
    test::StderrCapture err;
    EXPECT_EQ(run(protools(R"({"version_up":{}})")), fail(c.error)) << c.what;
    EXPECT_EQ(err.text(), c.printed) << c.what;
    EXPECT_EQ(service.bodies(), save_as("Film_06")) << c.what;
    EXPECT_EQ(test::read_file(path), "session Film_05.ptx") << c.what;
    // The command must not create the dangling link's target folder to make the move succeed.
    EXPECT_FALSE(fs::exists(folder() + "/Old takes")) << c.what;
  }
}

// A tag containing a slash or NUL is refused before any request. A session path with no file name,
// a relative path, "..", or a number that will not fit is refused after requests 18 and 43 but
// before save 19. 18446744073709551615 is the largest 64-bit unsigned value. Sixteen nines would
// grow to seventeen digits, which gives NoSpaceLeft, while the first test lets 9999999999999998
// become 9999999999999999.
TEST_F(VersionUp, BadNamesAndNumbersAreErrorsBeforeAnythingIsSavedOrMoved) {
  fs::create_directories(folder());
  struct Case {
    const char* tag;           // JSON text of the tag, nullptr: none
    std::string session_path;  // the service's answer
    Error error;
    const char* sent;  // the requests made
  };
  const std::string dir = folder();
  const Case cases[] = {
      {R"("a/b")", dir + "/Film_05.ptx", Error::InvalidArgument, ""},
      {R"("a\u0000b")", dir + "/Film_05.ptx", Error::InvalidArgument, ""},
      {nullptr, dir + "/", Error::InvalidArgument, "18 {}\n43 {}\n"},
      {nullptr, "Film_05.ptx", Error::InvalidArgument, "18 {}\n43 {}\n"},
      {nullptr, dir + "/..", Error::InvalidArgument, "18 {}\n43 {}\n"},
      {nullptr, dir + "/Film_18446744073709551615.ptx", Error::Overflow, "18 {}\n43 {}\n"},
      {nullptr, dir + "/Film_99999999999999999999999_x.ptx", Error::Overflow, "18 {}\n43 {}\n"},
      {nullptr, dir + "/Film_9999999999999999.ptx", Error::NoSpaceLeft, "18 {}\n43 {}\n"},
  };
  for (const auto& c : cases) {
    // For the relative "Film_05.ptx", rfind returns npos, and npos + 1 wraps to 0, so the whole
    // string is taken as the file name.
    const std::string file = c.session_path.substr(c.session_path.rfind('/') + 1);
    // A file is written only for absolute paths that name a file, so "dir/" (empty name), "dir/.."
    // and the relative path get none.
    if (!file.empty() && file != ".." && c.session_path.starts_with("/")) test::write_file(c.session_path, "old");
    service.reset();
    service.reply(43, session_path_reply(c.session_path));
    const std::string tag = c.tag ? fmt::format(R"({{"tag":{}}})", c.tag) : "{}";
    EXPECT_EQ(run(protools(R"({"version_up":)" + tag + "}")), fail(c.error)) << c.session_path;
    EXPECT_EQ(service.bodies(), c.sent) << c.session_path;
    // No case may create zOLD, since each stops before any move.
    EXPECT_FALSE(fs::exists(dir + "/zOLD")) << c.session_path;
  }
}

// When save request 19 is refused, the command fails with PtCommandFailed before any move, so the
// old file stays put and no zOLD appears.
TEST_F(VersionUp, ScriptingServiceFailuresEndTheCommand) {
  fs::create_directories(folder());
  const std::string path = session("Film_05.ptx");
  service.refuse(19);
  EXPECT_EQ(run(protools(R"({"version_up":{}})")), fail(Error::PtCommandFailed));
  EXPECT_EQ(test::read_file(path), "session Film_05.ptx");
  EXPECT_FALSE(fs::exists(folder() + "/zOLD"));
}

// Adds a simulated desktop whose journal lines record application activations, key posts and UI
// presses, alongside the fake service.
class SessionCommands : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(service.running()); }
  test::FakeService service;
  test::InstalledDesktop desk;
};

// Each toggle reads the current value (request 74 for edit mode, 76 for edit tool) and sets the
// next one with 75 or 77. Edit mode goes from Shuffle to GridAbsolute to Slip. EditTool goes from
// Selector to TrimStandard, and from GrabberTime to Selector. Grabber goes from GrabberTime to
// GrabberObject, and from elsewhere to GrabberTime. A reply with no current setting sends no set
// and still succeeds.
TEST_F(SessionCommands, EditModeAndToolFlip) {
  struct Case {
    const char* toggle;
    int get;
    const char* current;  // the reply's current setting, nullptr: none
    const char* set;      // the request that follows, "": none
  };
  const Case cases[] = {
      {"EditMode", 74, "EMode_Shuffle", R"(75 {"edit_mode":"EMode_GridAbsolute"})"},
      {"EditMode", 74, "EMode_GridAbsolute", R"(75 {"edit_mode":"EMode_Slip"})"},
      {"EditMode", 74, nullptr, ""},
      {"EditTool", 76, "ETool_Selector", R"(77 {"edit_tool":"ETool_TrimStandard"})"},
      {"EditTool", 76, "ETool_GrabberTime", R"(77 {"edit_tool":"ETool_Selector"})"},
      {"Grabber", 76, "ETool_GrabberTime", R"(77 {"edit_tool":"ETool_GrabberObject"})"},
      {"Grabber", 76, "ETool_Selector", R"(77 {"edit_tool":"ETool_GrabberTime"})"},
      {"Grabber", 76, nullptr, ""},
  };
  for (const auto& c : cases) {
    service.reset();
    service.reply(c.get, c.current ? fmt::format(R"({{"current_setting":"{}"}})", c.current) : "{}");
    ASSERT_TRUE(run(protools(fmt::format(R"({{"toggle":"{}"}})", c.toggle)))) << c.toggle;
    std::string expected = fmt::format("{} {{}}\n", c.get);
    // An empty set string means only the read request is expected.
    if (*c.set) expected += std::string(c.set) + "\n";
    EXPECT_EQ(service.bodies(), expected) << c.toggle << " " << (c.current ? c.current : "none");
  }
  // A reply that does not read is the command's error.
  service.reset();
  // An edit-mode name that does not parse fails the command with InvalidEnumTag.
  service.reply(74, R"({"current_setting":"EMode_Sideways"})");
  EXPECT_EQ(run(protools(R"({"toggle":"EditMode"})")), fail(Error::InvalidEnumTag));
  service.reset();
  // A refused read request ends the command with PtCommandFailed.
  service.refuse(76);
  EXPECT_EQ(run(protools(R"({"toggle":"Grabber"})")), fail(Error::PtCommandFailed));
}

TEST_F(SessionCommands, SwitchingApplications) {
  // Reaper and Soundminer are both launched first, so every case has a running application to
  // activate; Reaper's pid is kept for matching the key lines.
  auto reaper = desk.sim().person().launch("com.cockos.reaper");
  ASSERT_TRUE(reaper);
  ASSERT_TRUE(desk.sim().person().launch("com.soundminer.v7"));
  // The key goes to Reaper's process whichever application is focused.
  const std::string to_reaper = fmt::format("key.post pid={} ", *reaper);
  struct Case {
    const char* front;
    const char* toggle;
    Lines expected;  // the starts of the activation and key lines, in order
  };
  // Soundminer's toggle goes to Soundminer only from Pro Tools, and to Pro Tools from anything
  // else, including the Finder. Reaper's toggle also posts a key down and up to Reaper's process,
  // with code 30 on the way in and 39 on the way back.
  const Case cases[] = {
      {"com.avid.ProTools", "Soundminer", {"app.activate com.soundminer.v7"}},
      {"com.soundminer.v7", "Soundminer", {"app.activate com.avid.ProTools"}},
      {"com.apple.finder", "Soundminer", {"app.activate com.avid.ProTools"}},
      {"com.avid.ProTools",
       "Reaper",
       {"app.activate com.cockos.reaper", to_reaper + "code=30 flags=0x1c0000 down",
        to_reaper + "code=30 flags=0x1c0000 up"}},
      {"com.cockos.reaper",
       "Reaper",
       {"app.activate com.avid.ProTools", to_reaper + "code=39 flags=0x1c0000 down",
        to_reaper + "code=39 flags=0x1c0000 up"}},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(desk.sim().person().make_front(c.front));
    // Marking before each run means lines() holds only this case's journal lines.
    desk.mark();
    ASSERT_TRUE(run(protools(fmt::format(R"({{"toggle":"{}"}})", c.toggle))));
    const Lines lines = only(desk.lines(), {"app.activate", "key.post"});
    ASSERT_EQ(lines.size(), c.expected.size()) << c.toggle << " from " << c.front;
    // The lines are compared by prefix only, since each one carries more text after the part that
    // is checked.
    for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_TRUE(lines[i].starts_with(c.expected[i])) << lines[i];
  }
  // NewOld: Matchbox focused, then its Reconform item; never launched.
  desk.mark();
  ASSERT_TRUE(run(protools(R"({"toggle":"NewOld"})")));
  // The "app." prefix catches both activation and launch lines, so this checks that Matchbox is
  // neither launched nor activated while it is not running.
  EXPECT_EQ(only(desk.lines(), {"menu.press", "app."}), Lines{});
  ASSERT_TRUE(desk.sim().person().launch("com.thecargocult.matchbox"));
  desk.mark();
  ASSERT_TRUE(run(protools(R"({"toggle":"NewOld"})")));
  EXPECT_EQ(only(desk.lines(), {"menu.press"}),
            Lines{"menu.press com.thecargocult.matchbox Reconform>Jump DAW between Old / New"});
}

// The case order matters. CopyAudio runs first and makes the link-selection menu press;
// SessionOnly then finds the link already on. Only CopyAudio ticks Audio Files, and both share the
// last three ticks and OK.
TEST_F(SessionCommands, ExportSelectedFillsTheSaveCopyInDialog) {
  struct Case {
    const char* what;
    Lines expected;
  };
  const Lines common = {
      "checkbox.press com.avid.ProTools Save Copy In...>Main Playlist Only value=1",
      "checkbox.press com.avid.ProTools Save Copy In...>Selected Tracks Only value=1",
      "checkbox.press com.avid.ProTools Save Copy In...>Selected Timeline Range Only value=1",
      "button.press com.avid.ProTools Save Copy In...>OK",
  };
  // The first run links track and edit selection; the second finds it linked.
  Lines copy_audio = {"menu.press com.avid.ProTools Options>Link Track and Edit Selection",
                      "menu.press com.avid.ProTools File>Save Session Copy In...",
                      "checkbox.press com.avid.ProTools Save Copy In...>Audio Files value=1"};
  copy_audio.insert(copy_audio.end(), common.begin(), common.end());
  Lines session_only = {"menu.press com.avid.ProTools File>Save Session Copy In..."};
  session_only.insert(session_only.end(), common.begin(), common.end());
  const Case cases[] = {{"CopyAudio", copy_audio}, {"SessionOnly", session_only}};
  for (const auto& c : cases) {
    desk.mark();
    ASSERT_TRUE(run(protools(fmt::format(R"({{"export_selected":"{}"}})", c.what))));
    EXPECT_EQ(only(desk.lines(), {"menu.press", "checkbox.press", "button.press"}), c.expected) << c.what;
  }
}

TEST_F(SessionCommands, PreferencesSetTheClipListNudgeAndScrolling) {
  // Running twice shows which presses repeat on the second run.
  ASSERT_TRUE(run(protools(R"({"prefs":{}})")));
  ASSERT_TRUE(run(protools(R"({"prefs":{}})")));
  // The filter item is pressed only while unchecked: once over two runs.
  const Lines once = {
      "popup.press com.avid.ProTools SBfb Include subsequently added clips",
      "popup.press com.avid.ProTools ARlc Sort by>File Modification Date",
      "popup.press com.avid.ProTools ARlc Sort by>Descending",
      "popup.press com.avid.ProTools ARlc Sort by>Clip Type",
      "popup.press com.avid.ProTools ARlc Timeline Drop Order>Left to Right",
      "menu.press com.avid.ProTools Options>Edit Window Scrolling>Page",
      "popup.press com.avid.ProTools sta0(1 frame) 1/2 frame",
  };
  Lines expected = once;
  // The second run's lines are the first run's without the filter item, which it finds already
  // checked.
  expected.insert(expected.end(), once.begin() + 1, once.end());
  EXPECT_EQ(only(desk.lines(), {"popup.press", "menu.press"}), expected);
}

}  // namespace
