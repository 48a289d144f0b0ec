// Applications on the simulated desktop: bundle identifiers by installed version, the
// frontmost application, focus or launch, the installed test, process lookup, quitting and
// AppleScript.
#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "macos/app.hpp"
#include "macos/app_bundle.hpp"
#include "macos/applescript.hpp"
#include "support/sim_desktop.hpp"

namespace zimbrel::macos {
namespace {

using actions::App;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using zimbrel::test::InstalledDesktop;

// A machine with these applications installed, none running.
std::string installed(const std::vector<std::string>& ids) {
  // Builds a fixture of installed, not running applications. For example {"a", "b"} gives {"apps":
  // [{"bundle_id": "a"}, {"bundle_id": "b"}]}, and an empty list gives {"apps": []}. The doubled
  // braces are fmt escapes for literal braces, and the separator is added only once an entry is
  // already present.
  std::string apps;
  for (auto& id : ids) apps += fmt::format("{}{{\"bundle_id\": \"{}\"}}", apps.empty() ? "" : ", ", id);
  return fmt::format("{{\"apps\": [{}]}}", apps);
}

// One row of the table below: the application asked for, the identifiers the machine has
// installed, and the identifier bundle_id must return. That identifier is empty for App::None.
struct BundleCase {
  App app;
  std::vector<std::string> installed;
  std::string expected;
};

TEST(BundleId, ChoosesTheNewerInstalledVersionAtEveryUse) {
  // Single-version applications resolve to their one identifier whatever is installed. Rx,
  // Soundminer and Spectralayers take the newer identifier when it is installed and the older one
  // otherwise, even when nothing is installed. For example, Rx with only RX11 gives RX11, and Rx
  // with nothing installed gives RX10.
  const BundleCase cases[] = {
      {App::Protools, {}, "com.avid.ProTools"},
      {App::Reaper, {}, "com.cockos.reaper"},
      {App::Sorvane, {}, "com.tamberlin.sorvane"},
      {App::Matchbox, {}, "com.thecargocult.matchbox"},
      {App::Envy, {}, "com.thecargocult.envyeditor"},
      {App::None, {"com.avid.ProTools"}, ""},
      {App::Rx, {"com.izotope.RX11", "com.izotope.RX10"}, "com.izotope.RX11"},
      {App::Rx, {"com.izotope.RX10"}, "com.izotope.RX10"},
      {App::Rx, {"com.izotope.RX11"}, "com.izotope.RX11"},
      {App::Rx, {}, "com.izotope.RX10"},
      {App::Soundminer, {"com.soundminer.v7", "com.soundminer.v6"}, "com.soundminer.v7"},
      {App::Soundminer, {"com.soundminer.v6"}, "com.soundminer.v6"},
      {App::Soundminer, {}, "com.soundminer.v6"},
      {App::Spectralayers,
       {"com.Steinberg.SpectraLayers13", "com.Steinberg.SpectraLayers12"},
       "com.Steinberg.SpectraLayers13"},
      {App::Spectralayers, {"com.Steinberg.SpectraLayers12"}, "com.Steinberg.SpectraLayers12"},
      {App::Spectralayers, {}, "com.Steinberg.SpectraLayers12"},
  };
  for (auto& c : cases) {
    // A fresh desktop is loaded for each row, so no row sees another row's applications.
    InstalledDesktop desk(installed(c.installed));
    EXPECT_STREQ(actions::bundle_id(c.app), c.expected.c_str())
        << "app " << int(c.app) << " with " << c.installed.size() << " installed";
  }
}

TEST(BundleId, IsResolvedAfreshWhenTheNewerVersionIsInstalledLater) {
  // Nothing is remembered between calls: a machine that gains the newer version gets it.
  InstalledDesktop old_only(installed({"com.izotope.RX10"}));
  EXPECT_STREQ(actions::bundle_id(App::Rx), "com.izotope.RX10");
  // This second desktop lists both versions, and the same call now answers RX11. The result is
  // therefore looked up again on each call.
  InstalledDesktop both(installed({"com.izotope.RX10", "com.izotope.RX11"}));
  EXPECT_STREQ(actions::bundle_id(App::Rx), "com.izotope.RX11");
}

TEST(NoneApp, FindsNothingAndLaunchesNothing) {
  InstalledDesktop desk(R"({"apps": [{"bundle_id": "com.avid.ProTools", "running": true}],
                   "frontmost": "com.avid.ProTools"})");
  // App::None fails to focus whether or not launching is allowed. Looking up the pid of its empty
  // identifier gives -1, and quitting "" is expected to do nothing. The empty journal shows that
  // none of these calls reached the desktop.
  EXPECT_FALSE(actions::focus_app(App::None, true));
  EXPECT_FALSE(actions::focus_app(App::None, false));
  EXPECT_EQ(get_pid_for_bundle_id(actions::bundle_id(App::None)), -1);
  EXPECT_FALSE(is_app_installed(""));
  quit_app("");
  EXPECT_THAT(desk.lines(), IsEmpty());
}

TEST(Frontmost, NamesTheFrontApplicationOrNothing) {
  {
    InstalledDesktop desk(R"({"apps": [{"bundle_id": "com.avid.ProTools", "running": false}]})");
    // With nothing running there is no front application, and the result is an empty string, not a
    // null pointer, which EXPECT_STREQ would tell apart.
    EXPECT_STREQ(get_frontmost_bundle_id(), "");
  }
  {
    InstalledDesktop desk(R"({"apps": [{"bundle_id": "com.avid.ProTools", "running": true}],
                     "frontmost": "com.avid.ProTools"})");
    EXPECT_STREQ(get_frontmost_bundle_id(), "com.avid.ProTools");
  }
  {
    // An application without a bundle identifier, brought to the front by opening it.
    InstalledDesktop desk(R"({"apps": [{"bundle_id": "com.avid.ProTools", "running": true},
                              {"bundle_id": "", "name": "Helper", "location": "/opt/Helper.app"}],
                     "frontmost": "com.avid.ProTools"})");
    // Opening Helper by its location brings it to the front, but it has no identifier, so the
    // answer is "" rather than Pro Tools' identifier.
    platform::get().workspace.open_application("/opt/Helper.app");
    ASSERT_TRUE(platform::get().workspace.frontmost());
    EXPECT_STREQ(get_frontmost_bundle_id(), "");
  }
}

TEST(Frontmost, AnIdentifierMustFitWithItsTerminatorIn256Bytes) {
  // "com.example." is 12 bytes, and 12 + 243 = 255, so this identifier and its NUL fill exactly
  // 256 bytes. Adding one byte gives 257, which must yield "" rather than a cut-off identifier.
  std::string fits = "com.example." + std::string(255 - 12, 'a');  // 255 bytes + NUL
  std::string too_long = fits + "b";                               // 256 bytes + NUL
  {
    InstalledDesktop desk(
        fmt::format(R"({{"apps": [{{"bundle_id": "{0}", "running": true}}], "frontmost": "{0}"}})", fits));
    EXPECT_EQ(std::string(get_frontmost_bundle_id()), fits);
  }
  {
    InstalledDesktop desk(
        fmt::format(R"({{"apps": [{{"bundle_id": "{0}", "running": true}}], "frontmost": "{0}"}})", too_long));
    EXPECT_STREQ(get_frontmost_bundle_id(), "");
  }
}

TEST(Frontmost, AResultStaysValidWhileAnotherThreadAsks) {
  InstalledDesktop desk(R"({"apps": [{"bundle_id": "com.avid.ProTools", "running": true},
                            {"bundle_id": "com.cockos.reaper", "running": true}],
                   "frontmost": "com.avid.ProTools"})");
  // This pointer is taken before the front application changes. After another thread's call has
  // returned reaper, it must still read Pro Tools, so one thread's call does not overwrite the
  // text another thread was given.
  const char* mine = get_frontmost_bundle_id();
  ASSERT_TRUE(desk.sim().person().make_front("com.cockos.reaper"));
  std::string theirs;
  std::thread other([&] { theirs = get_frontmost_bundle_id(); });
  other.join();
  EXPECT_EQ(theirs, "com.cockos.reaper");
  EXPECT_STREQ(mine, "com.avid.ProTools");
}

// Reaper runs twice (pids 610 and 611). RX11 is installed at a location but not running. Matchbox
// is listed but not installed.
constexpr const char* kMachine = R"({
  "apps": [
    {"bundle_id": "com.avid.ProTools", "running": true, "pid": 501},
    {"bundle_id": "com.cockos.reaper", "running": true, "pid": 610},
    {"bundle_id": "com.cockos.reaper", "running": true, "pid": 611},
    {"bundle_id": "com.izotope.RX11", "location": "/Applications/RX 11.app"},
    {"bundle_id": "com.thecargocult.matchbox", "installed": false}
  ],
  "frontmost": "com.avid.ProTools"
})";

// One case: the identifier, whether launching is allowed, the expected return value, and the exact
// journal lines the call must write.
struct FocusCase {
  const char* bundle_id;
  bool launch;
  bool result;
  std::vector<std::string> journal;
};

TEST(FocusOrLaunch, ActivatesTheFirstRunningInstanceOrOpensTheInstalledApplication) {
  // Rows, in order: running Pro Tools is activated by pid with no launch. Reaper activates its
  // first instance (610), and since launch is allowed an app.front line follows. RX11 without
  // launch returns false and writes nothing. RX11 with launch is opened from its location, comes
  // up as pid 600, and is brought to the front. Matchbox, which is not installed, and an unknown
  // identifier both return false with an empty journal.
  const FocusCase cases[] = {
      {"com.avid.ProTools", false, true, {"app.activate com.avid.ProTools pid=501 all_windows"}},
      {"com.cockos.reaper",
       true,
       true,
       {"app.activate com.cockos.reaper pid=610 all_windows", "app.front com.cockos.reaper"}},
      {"com.izotope.RX11", false, false, {}},
      {"com.izotope.RX11",
       true,
       true,
       {"app.open /Applications/RX 11.app", "app.launch com.izotope.RX11 pid=600", "app.front com.izotope.RX11"}},
      {"com.thecargocult.matchbox", true, false, {}},
      {"com.example.unknown", true, false, {}},
  };
  for (auto& c : cases) {
    // A new machine for each case keeps the journal to this case's lines and restores the running
    // set.
    InstalledDesktop desk(kMachine);
    EXPECT_EQ(focus_or_launch_app(c.bundle_id, c.launch), c.result) << c.bundle_id << " launch=" << c.launch;
    EXPECT_EQ(desk.lines(), c.journal) << c.bundle_id << " launch=" << c.launch;
  }
}

TEST(FocusOrLaunch, FocusAppResolvesTheTargetFirst) {
  InstalledDesktop desk(kMachine);
  // Rx resolves to RX11 because only RX11 is installed here. Launching it makes pid 600 findable
  // afterwards.
  EXPECT_TRUE(actions::focus_app(App::Rx, true));
  EXPECT_THAT(desk.lines(), ::testing::Contains("app.launch com.izotope.RX11 pid=600"));
  EXPECT_EQ(get_pid_for_bundle_id("com.izotope.RX11"), 600);
}

TEST(Applications, InstalledTestAndProcessLookup) {
  // RX11 is installed yet has no pid because it is not running. Reaper's lookup gives its first
  // instance, 610, and nullptr gives -1. The empty journal shows that lookups touch nothing.
  InstalledDesktop desk(kMachine);
  EXPECT_TRUE(is_app_installed("com.avid.ProTools"));
  EXPECT_TRUE(is_app_installed("com.izotope.RX11"));
  EXPECT_FALSE(is_app_installed("com.thecargocult.matchbox"));
  EXPECT_FALSE(is_app_installed("com.example.unknown"));
  EXPECT_EQ(get_pid_for_bundle_id("com.avid.ProTools"), 501);
  EXPECT_EQ(get_pid_for_bundle_id("com.cockos.reaper"), 610);
  EXPECT_EQ(get_pid_for_bundle_id("com.izotope.RX11"), -1);
  EXPECT_EQ(get_pid_for_bundle_id(nullptr), -1);
  EXPECT_THAT(desk.lines(), IsEmpty());
}

TEST(Quit, AsksEveryRunningInstanceAndNothingWhenNoneRuns) {
  InstalledDesktop desk(kMachine);
  // RX11 is not running, so nothing is asked of it.
  quit_app("com.izotope.RX11");
  EXPECT_THAT(desk.lines(), IsEmpty());
  // Each running Reaper instance gets terminate then quit, in fixture order. Afterwards no Reaper
  // pid is found, and Pro Tools is untouched.
  quit_app("com.cockos.reaper");
  EXPECT_THAT(desk.lines(),
              ElementsAre("app.terminate com.cockos.reaper pid=610", "app.quit com.cockos.reaper pid=610",
                          "app.terminate com.cockos.reaper pid=611", "app.quit com.cockos.reaper pid=611"));
  EXPECT_EQ(get_pid_for_bundle_id("com.cockos.reaper"), -1);
  EXPECT_EQ(get_pid_for_bundle_id("com.avid.ProTools"), 501);
}

TEST(AppleScript, RunsTheTextAndDropsItsErrors) {
  // The fixture gives beep an error. The call for "beep 3" is still expected to report success and
  // to reach the journal.
  InstalledDesktop desk(R"({"applescript_errors": {"beep": "syntax error"}})");
  run_applescript("tell application \"Finder\" to activate");
  EXPECT_TRUE(run_applescript("beep 3"));
  // A NUL would end the script early and run only its first part: nothing runs.
  using namespace std::string_view_literals;
  // The string_view literal keeps the embedded NUL in the text's length. The call fails with
  // InvalidArgument, and the exact journal list below shows it ran nothing.
  EXPECT_EQ(run_applescript("first\0do shell script \"rm -rf ~\""sv), fail(Error::InvalidArgument));
  EXPECT_THAT(desk.lines(), ElementsAre("applescript tell application \"Finder\" to activate", "applescript beep 3"));
}

}  // namespace
}  // namespace zimbrel::macos
