// Restarting Soundminer with a preference profile, on real files under a temporary home: the
// links into the profile, the facility links swapped by renaming, and what is never lost.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "config/paths.hpp"
#include "soundminer/run.hpp"
#include "soundminer/soundminer_desktop.hpp"
#include "support/files.hpp"
#include "support/outcome.hpp"
#include "support/sim_desktop.hpp"
#include "support/stderr_capture.hpp"
#include "support/support.hpp"

namespace zimbrel::soundminer::soundminer {
namespace {

namespace fs = std::filesystem;
using P = LaunchProfile;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Prefixes that pick Soundminer's terminate, quit, open and launch lines out of the journal.
const std::vector<std::string_view> app_effects = {"app.terminate", "app.quit", "app.open", "app.launch"};

// A home with Soundminer's support folder for one version: the three profiles' files (each
// holding "<profile> <file>") and the two facility links files.
struct SoundminerHome {
  // A fresh temporary home per SoundminerHome, so each test and each loop case starts from
  // untouched files.
  test::TempHome home;
  // The version character picks both the folder name "SoundminerV<digit>" and the first file name
  // "v<digit>Prefs.xml".
  char digit;
  fs::path folder;
  // The three preference file names, in the order links() and links_into() report them. Index 1 is
  // always facilityprefs.xml.
  std::vector<std::string> files;

  // With both_links, "facilitylinks.txt" exists beside "ambrisk_facilitylinks.txt". The
  // facility-links rename then has a file in its way in either direction.
  explicit SoundminerHome(char v = '7', bool both_links = false)
      : digit(v),
        folder(fs::path(home.path()) / "Library/Application Support" / (std::string("SoundminerV") + v)),
        files{std::string("v") + v + "Prefs.xml", "facilityprefs.xml", "_categorylist.csv"} {
    // Points the configured paths at this home before any file is written under it.
    config::set_paths(home.path());
    for (const char* profile : {"Ambrisk", "Quorrel", "Velt"}) {
      fs::create_directories(folder / "Preferences" / profile);
      for (const auto& f : files)
        test::write_file(folder / "Preferences" / profile / f, std::string(profile) + " " + f);
    }
    // Only the parked name exists at the start, so no "facilitylinks.txt" is there unless
    // both_links asks for it.
    test::write_file(folder / "ambrisk_facilitylinks.txt", "ambrisk links");
    if (both_links) test::write_file(folder / "facilitylinks.txt", "house links");
  }

  // Where each preference file points ("" for an entry that is no link).
  std::vector<std::string> links() const {
    std::vector<std::string> out;
    for (const auto& f : files) {
      std::error_code ec;
      // The error-code overload turns a regular file, a directory or a missing entry into ""
      // instead of throwing.
      auto target = fs::read_symlink(folder / f, ec);
      out.push_back(ec ? "" : target.string());
    }
    return out;
  }
  std::vector<std::string> links_into(const char* profile) const {
    std::vector<std::string> out;
    // Absolute paths into the profile, the same form that read_symlink gives back for the links
    // the launch makes.
    for (const auto& f : files) out.push_back((folder / "Preferences" / profile / f).string());
    return out;
  }
  std::string read(const char* name) const { return test::read_file(folder / name); }
  // symlink_status does not follow the entry, so a dangling link still counts as present.
  bool has(const char* name) const { return fs::exists(fs::symlink_status(folder / name)); }
};

using test::outcome;

// The first round renames "ambrisk_facilitylinks.txt" to "facilitylinks.txt". The second finds the
// rename done and must still link the profile and report "ok".
TEST(SoundminerLaunch, LinksTheProfileAndSwapsTheFacilityLinks) {
  SoundminerHome sm;
  test::InstalledDesktop desk(test::SoundminerMachine{}.fixture());
  // Ambrisk twice: the second run finds no "ambrisk_facilitylinks.txt" and leaves
  // "facilitylinks.txt" as the first made it.
  for (int round = 0; round < 2; ++round) {
    desk.mark();
    ASSERT_EQ(outcome(run(Commands{P::Ambrisk})), "ok") << round;
    EXPECT_EQ(sm.links(), sm.links_into("Ambrisk")) << round;
    EXPECT_EQ(sm.read("facilitylinks.txt"), "ambrisk links");
    EXPECT_FALSE(sm.has("ambrisk_facilitylinks.txt"));
    // Reading through the link gives the profile file's own content, so the link resolves and is
    // not merely named right.
    EXPECT_EQ(sm.read("v7Prefs.xml"), "Ambrisk v7Prefs.xml");
  }
  // Soundminer is terminated, quits, is opened from /Applications and launches, in that order.
  EXPECT_THAT(test::only(desk.lines(), app_effects),
              ElementsAre("app.terminate com.soundminer.v7", "app.quit com.soundminer.v7",
                          "app.open /Applications/Soundminer.app", "app.launch com.soundminer.v7"));
  // Velt parks the facility links again.
  ASSERT_EQ(outcome(run(Commands{P::Velt})), "ok");
  EXPECT_EQ(sm.links(), sm.links_into("Velt"));
  EXPECT_EQ(sm.read("ambrisk_facilitylinks.txt"), "ambrisk links");
  EXPECT_FALSE(sm.has("facilitylinks.txt"));
}

// With only version 6 installed, the links go into SoundminerV6 with "v6Prefs.xml", the version-6
// app is opened, and no SoundminerV7 folder is made.
TEST(SoundminerLaunch, VersionSixWorksInItsOwnFolder) {
  SoundminerHome sm('6');
  test::InstalledDesktop desk(test::SoundminerMachine{.v7 = false}.fixture());
  ASSERT_EQ(outcome(run(Commands{P::Quorrel})), "ok");
  EXPECT_EQ(sm.links(), sm.links_into("Quorrel"));
  EXPECT_EQ(sm.read("v6Prefs.xml"), "Quorrel v6Prefs.xml");
  EXPECT_FALSE(fs::exists(sm.folder.parent_path() / "SoundminerV7"));
  EXPECT_THAT(test::only(desk.lines(), {"app.open"}), ElementsAre("app.open /Applications/Soundminer v6.app"));
}

// "v7Prefs.xml" is a regular file and "v7Prefs.xml.moved-aside" is already taken, so the file goes
// to "-2". "_categorylist.csv" is a directory and takes the plain suffix. Each move is reported on
// standard error before the link takes its place.
TEST(SoundminerLaunch, AUsersOwnFilesAreMovedAsideNeverReplaced) {
  SoundminerHome sm;
  test::write_file(sm.folder / "v7Prefs.xml", "my own prefs");
  test::write_file(sm.folder / "v7Prefs.xml.moved-aside", "moved before");
  fs::create_directory(sm.folder / "_categorylist.csv");
  test::InstalledDesktop desk(test::SoundminerMachine{}.fixture());
  test::StderrCapture err;
  ASSERT_EQ(outcome(run(Commands{P::Velt})), "ok");
  EXPECT_EQ(sm.links(), sm.links_into("Velt"));
  EXPECT_EQ(sm.read("v7Prefs.xml.moved-aside"), "moved before");
  EXPECT_EQ(sm.read("v7Prefs.xml.moved-aside-2"), "my own prefs");
  EXPECT_TRUE(fs::is_directory(sm.folder / "_categorylist.csv.moved-aside"));
  EXPECT_EQ(err.text(),
            "soundminer launch: v7Prefs.xml moved aside to v7Prefs.xml.moved-aside-2\n"
            "soundminer launch: _categorylist.csv moved aside to _categorylist.csv.moved-aside\n");
}

// With both names present, neither rename goes ahead. Ambrisk will not overwrite
// "facilitylinks.txt", Velt will not overwrite "ambrisk_facilitylinks.txt", and the run still ends
// "ok" with one line on standard error.
TEST(SoundminerLaunch, TheFacilityLinksRenameNeverReplacesAFile) {
  for (P profile : {P::Ambrisk, P::Velt}) {
    SoundminerHome sm('7', true);
    test::InstalledDesktop desk(test::SoundminerMachine{}.fixture());
    test::StderrCapture err;
    ASSERT_EQ(outcome(run(Commands{profile})), "ok");
    EXPECT_EQ(sm.read("facilitylinks.txt"), "house links");
    EXPECT_EQ(sm.read("ambrisk_facilitylinks.txt"), "ambrisk links");
    EXPECT_EQ(err.text(),
              profile == P::Ambrisk
                  ? "soundminer launch: ambrisk_facilitylinks.txt not renamed: facilitylinks.txt is there\n"
                  : "soundminer launch: facilitylinks.txt not renamed: ambrisk_facilitylinks.txt is there\n");
  }
}

// Each failure must leave the files as they were. The one app line allowed is a terminate that got
// no answer.
TEST(SoundminerLaunch, NothingChangesWhenItCannotBeDone) {
  struct Case {
    const char* what;
    const char* missing;  // a file of the Velt profile removed, or nullptr
    bool no_folder;       // no support folder at all
    int quit_ms;          // Soundminer's answer to a request to quit
    const char* expected;
    std::vector<std::string> apps;     // what happened to Soundminer
    std::optional<std::string> named;  // the missing path named on standard error, after S
  };
  // For "no support folder" the named suffix is "", so the message names the folder itself.
  const Case cases[] = {
      {"profile file missing",
       "facilityprefs.xml",
       false,
       0,
       "error.FileNotFound",
       {},
       "/Preferences/Velt/facilityprefs.xml"},
      {"no support folder", nullptr, true, 0, "error.FileNotFound", {}, ""},
      {"Soundminer never quits",
       nullptr,
       false,
       -1,
       "error.Timeout",
       {"app.terminate com.soundminer.v7"},
       std::nullopt},
  };
  for (const auto& c : cases) {
    SoundminerHome sm;
    // The starting state is a user file for "v7Prefs.xml", a link into Ambrisk for
    // "facilityprefs.xml" and nothing for "_categorylist.csv". The check below expects exactly
    // {"", Ambrisk link, ""} afterwards.
    test::write_file(sm.folder / "v7Prefs.xml", "my own prefs");
    fs::create_symlink(sm.folder / "Preferences/Ambrisk/facilityprefs.xml", sm.folder / "facilityprefs.xml");
    if (c.missing) fs::remove(sm.folder / "Preferences/Velt" / c.missing);
    if (c.no_folder) fs::remove_all(sm.folder);
    // A quit_ms below zero means Soundminer never answers the quit request, which must end in
    // error.Timeout after the terminate line alone.
    test::InstalledDesktop desk(test::SoundminerMachine{.quit_ms = c.quit_ms}.fixture(), true);
    test::StderrCapture err;
    EXPECT_EQ(outcome(run(Commands{P::Velt})), c.expected) << c.what;
    EXPECT_EQ(err.text(), c.named ? "soundminer launch: missing " + sm.folder.string() + *c.named + "\n" : "")
        << c.what;
    EXPECT_THAT(test::only(desk.lines(), app_effects), ::testing::ElementsAreArray(c.apps)) << c.what;
    // With the folder removed there are no files left to compare.
    if (c.no_folder) continue;
    EXPECT_EQ(sm.read("v7Prefs.xml"), "my own prefs") << c.what;
    EXPECT_EQ(sm.links(), (std::vector<std::string>{"", sm.links_into("Ambrisk")[1], ""})) << c.what;
    EXPECT_EQ(sm.read("ambrisk_facilitylinks.txt"), "ambrisk links") << c.what;
  }
}

// Soundminer takes 2000 ms to quit. The launch must wait that long and still make the links and
// the full four-line restart.
TEST(SoundminerLaunch, WaitsForSoundminerToQuit) {
  SoundminerHome sm;
  test::InstalledDesktop desk(test::SoundminerMachine{.quit_ms = 2000}.fixture(), true);
  ASSERT_EQ(outcome(run(Commands{P::Ambrisk})), "ok");
  EXPECT_EQ(sm.links(), sm.links_into("Ambrisk"));
  EXPECT_THAT(test::only(desk.lines(), app_effects),
              ElementsAre("app.terminate com.soundminer.v7", "app.quit com.soundminer.v7",
                          "app.open /Applications/Soundminer.app", "app.launch com.soundminer.v7"));
}

}  // namespace
}  // namespace zimbrel::soundminer::soundminer
