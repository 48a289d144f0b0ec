// Ejecting external drives on the simulated desktop: which volumes go, how their names are
// written into the one Finder script, and the system-log line when the script fails.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "macos/drives.hpp"
#include "support/sim_desktop.hpp"

namespace zimbrel::macos {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using zimbrel::test::InstalledDesktop;

TEST(Eject, TakesExternalLocalBrowsableNamedVolumesInOrder) {
  InstalledDesktop desk(R"({"volumes": [
    {"path": "/", "name": "Macintosh HD", "internal": true, "local": true, "browsable": true},
    {"path": "/Volumes/Sessions", "name": "Sessions", "internal": false, "local": true, "browsable": true},
    {"path": "/Volumes/NAS", "name": "NAS", "internal": false, "local": false, "browsable": true},
    {"path": "/Volumes/Recovery", "name": "Recovery", "internal": false, "local": true, "browsable": false},
    {"path": "/Volumes/Hidden", "name": "Hidden", "internal": false, "hidden": true},
    {"path": "/Volumes/Broken", "name": "Broken", "readable": false},
    {"path": "/Volumes/Anon", "internal": false},
    {"path": "/Volumes/Blank", "name": "", "internal": false},
    {"path": "/Volumes/NoFlags", "name": "No Flags"},
    {"path": "/Volumes/SFX", "name": "SFX Library", "internal": false}
  ]})");
  unmount_all_external_drives();
  EXPECT_THAT(
      desk.lines(),
      ElementsAre(
          R"(applescript tell application "Finder" to eject {disk "Sessions", disk "No Flags", disk "SFX Library"})",
          "volume.eject Sessions", "volume.eject No Flags", "volume.eject SFX Library"));
}

TEST(Eject, EscapesBackslashesFirstThenQuotes) {
  // Names: He said "hi"   Back\slash   end\"   (the last: a backslash then a quote).
  InstalledDesktop desk(R"({"volumes": [
    {"path": "/Volumes/a", "name": "He said \"hi\""},
    {"path": "/Volumes/b", "name": "Back\\slash"},
    {"path": "/Volumes/c", "name": "end\\\""}
  ]})");
  unmount_all_external_drives();
  // The journal writes a backslash as two; the script itself is the text below.
  const std::string script =
      R"(tell application "Finder" to eject {disk "He said \"hi\"", disk "Back\\slash", disk "end\\\""})";
  auto lines = desk.lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "applescript " + sim::journal_escape(script));
  // The machine reads the names back unescaped: every volume was found and ejected.
  EXPECT_THAT(lines, ::testing::Contains("volume.eject " + sim::journal_escape(R"(He said "hi")")));
  EXPECT_THAT(lines, ::testing::Contains("volume.eject " + sim::journal_escape(R"(Back\slash)")));
  EXPECT_THAT(lines, ::testing::Contains("volume.eject " + sim::journal_escape(R"(end\")")));
  EXPECT_EQ(lines.size(), 4u);
}

TEST(Eject, NoQualifyingVolumeRunsNoScript) {
  InstalledDesktop desk(R"({"volumes": [
    {"path": "/", "name": "Macintosh HD", "internal": true},
    {"path": "/Volumes/NAS", "name": "NAS", "local": false}
  ]})");
  unmount_all_external_drives();
  EXPECT_THAT(desk.lines(), IsEmpty());
  InstalledDesktop empty("{}");
  unmount_all_external_drives();
  EXPECT_THAT(empty.lines(), IsEmpty());
}

TEST(Eject, AFailingScriptIsLoggedOnceThroughTheSystemLog) {
  InstalledDesktop desk(R"j({"volumes": [{"path": "/Volumes/A", "name": "A"}, {"path": "/Volumes/B", "name": "B"}],
                   "applescript_errors": {"eject": "Finder got an error: The operation can't be completed. (-8076)"}})j");
  unmount_all_external_drives();
  EXPECT_THAT(
      desk.lines(),
      ElementsAre(
          R"(applescript tell application "Finder" to eject {disk "A", disk "B"})",
          "nslog eject (Finder, batch) failed: Finder got an error: The operation can't be completed. (-8076)"));
}

}  // namespace
}  // namespace zimbrel::macos
