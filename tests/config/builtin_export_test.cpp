// The built-in bindings through both writers, the export and open in the support folder, and
// loading through the start-up paths.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "config/builtin.hpp"
#include "config/export.hpp"
#include "config/json.hpp"
#include "config/literal/read_hotkeys.hpp"
#include "config/literal_form.hpp"
#include "config/load.hpp"
#include "config/paths.hpp"
#include "platform/platform.hpp"
#include "support/files.hpp"
#include "support/sim_desktop.hpp"

namespace zimbrel::config {
namespace {

namespace fs = std::filesystem;

// Takes both tables by value. The size check is an ASSERT, so the loop never indexes past the
// shorter table. Failures name rows counted from 1, the numbering that the row labels in the
// struct-literal test use.
void expect_rows_equal(hotkeys::Bindings got, hotkeys::Bindings want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], want[i]) << "row " << i + 1;
}

// Writes the built-in table as JSON, reads it back under the file's strict policy and writes it
// again. Equal rows and equal text show that the writer emits nothing the reader refuses or loses.
TEST(BuiltinBindings, JsonRoundTrip) {
  const auto builtin = builtin_bindings();
  // The built-in table holds 83 rows. Adding or removing a binding means changing this count and
  // the row numbers named in the struct-literal test.
  ASSERT_EQ(builtin.size(), 83u);
  const std::string text = json::write_hotkeys(builtin);
  std::vector<hotkeys::Hotkey> back;
  ASSERT_TRUE(json::read_hotkeys(text, file_policy, back));
  expect_rows_equal(back, builtin);
  EXPECT_EQ(json::write_hotkeys(back), text);

  // The last row in full.
  const std::string show_ucs = R"(
    {
        "name": "Show UCS",
        "key": "u",
        "modifiers": [
            "hypr"
        ],
        "command": {
            "ucs": {
                "language": "english",
                "autocopy": false,
                "add_underscore": true,
                "minimal": true
            }
        }
    }
])";
  // On a failure the message shows the last 400 characters of the text.
  EXPECT_TRUE(text.ends_with(show_ucs)) << text.substr(text.size() - 400);
  EXPECT_TRUE(text.starts_with("[\n    {\n        \"name\": \"Debug info about current window\",\n"));
  // Tap items carry every field that is set or not optional; the macos commands their texts.
  EXPECT_NE(text.find(R"(                    "name": "Reverse",
                    "parent_menu": "Avid",
                    "root_menu": "AudioSuite",
                    "analyze": false,
                    "render": true,
                    "close": true
)"),
            std::string::npos);
}

// The struct-literal writer must give exact bytes. Row 1's three modifiers each get a line, while
// row 28's two stay on one. For row 52's tap item it leaves out root_menu and analyze, both of
// which the JSON writer prints for the same item.
TEST(BuiltinBindings, StructLiteralExportByteForByte) {
  const auto builtin = builtin_bindings();
  const std::string text = literal_writer::write_hotkeys(builtin);
  EXPECT_TRUE(text.starts_with(".{\n    .{\n"));
  EXPECT_TRUE(text.ends_with("},\n}"));
  // Each piece is a fragment that must occur somewhere in the text, and the comment above it names
  // the built-in row it comes from. Row 42 shows a key whose name is not a plain identifier
  // written as .@"0".
  const std::vector<std::string> pieces = {
      // row 1
      R"(
    .{
        .name = "Debug info about current window",
        .key = .w,
        .modifiers = .{
            .cmd,
            .shift,
            .opt,
        },
        .command = .{ .macos = .{ .command = .print_current_window } },
    },
)",
      // row 28
      R"(
    .{
        .name = "Crossfade Adjust",
        .key = .f,
        .modifiers = .{ .shift, .ctrl },
        .apps = .{.Protools},
        .command = .{ .protools = .{ .edit = .{ .crossfade = .{
            .snap_to_grid = true,
            .adjust_selection = 1,
            .fill_selection = true,
        } } } },
    },
)",
      // row 80
      R"(
    .{
        .name = "Toggle New Old Timeline",
        .key = .y,
        .modifiers = .{.hypr},
        .apps = .{ .Protools, .Matchbox },
        .command = .{ .macos = .{
            .app = .Matchbox,
            .menu_path = .{ "Reconform", "Jump DAW between Old / New" },
            .command = .click_menu,
        } },
    },
)",
      // row 52
      R"(
        .midi = .{ .msg = .NoteOn, .note = 77 },
        .apps = .{.Protools},
        .multitap = .{ .items = .{.{
            .name = "Reverse",
            .parent_menu = "Avid",
            .render = true,
            .close = true,
        }} },
)",
      "\n        .command = .{ .protools = .{ .edit = .{ .crossfade = .{} } } },\n",  // row 27
      "\n        .command = .{ .protools = .{ .menu = .{ .verify = .{} } } },\n",     // row 12
      "\n        .command = .{ .protools = .{ .prefs = .{} } },\n",                   // row 13
      "\n        .key = .@\"0\",\n",                                                  // row 42
      "\n        .apps = .{ .Protools, .Rx },\n",                                     // row 53
      // row 63: the items wrapped, each item with a name and a command on one line
      "\n            .{ .name = \"\", .command = .{ .protools = .{ .menu = .{ .track_list = .{ .item = "
      ".ShowOnlyTracksWithClipsInSelection } } } } },\n",
  };
  // Pieces are matched as substrings, so their order in the list does not matter; a failure prints
  // the missing piece.
  for (const auto& piece : pieces) EXPECT_NE(text.find(piece), std::string::npos) << piece;
  // The export is small: about 22,000 bytes.
  EXPECT_GT(text.size(), 18000u);
  // The bounds leave room for small edits to the table without updating the test.
  EXPECT_LT(text.size(), 26000u);

  // The struct-literal reader reads it back, row by row.
  auto back = literal::read_hotkeys(text);
  // On failure the assertion prints the reader's error name.
  ASSERT_TRUE(back) << error_name(back.error());
  expect_rows_equal(*back, builtin);
  // Writing the rows read back must give the same bytes, so reading loses nothing the writer put
  // in.
  EXPECT_EQ(literal_writer::write_hotkeys(*back), text);
}

// Gives each test a fresh temporary home with Library/Application Support already made, and points
// the configuration paths at it; the zimbrel folder itself is not created. TearDown removes the
// whole home. desktop_ is a simulated desktop whose journal records what the code under test
// opens.
class SupportFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp rewrites the X's in place, so the template must be a writable array, not a string
    // literal.
    char tmpl[] = "/tmp/zimbrel-home-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    home_ = tmpl;
    fs::create_directories(home_ / "Library" / "Application Support");
    // set_paths must run before config_dir is read, since dir_ is taken from it.
    set_paths(home_.string());
    dir_ = fs::path(std::string(config_dir()));
  }
  void TearDown() override { fs::remove_all(home_); }

  // Returns the journal lines after the mark that start with "open ", leaving out every other
  // desktop action.
  std::vector<std::string> opened_since(std::uint64_t after) {
    std::vector<std::string> out;
    for (const auto& line : desktop_.sim().journal().since(after))
      if (line.text.starts_with("open ")) out.push_back(line.text);
    return out;
  }

  fs::path home_;
  fs::path dir_;
  test::InstalledDesktop desktop_{"{}"};  // an empty machine
};

TEST_F(SupportFolder, PathsComeFromHome) {
  EXPECT_EQ(config_dir(), (home_ / "Library/Application Support/zimbrel").string());
  EXPECT_EQ(config_zon(), (dir_ / "config.zon").string());
  EXPECT_EQ(config_json(), (dir_ / "config.json").string());
  // An empty home gives a relative folder path. The home is set back at the end because TearDown
  // does not restore the paths.
  set_paths("");
  EXPECT_EQ(config_dir(), "Library/Application Support/zimbrel");
  set_paths(home_.string());
}

TEST_F(SupportFolder, ExportThenImportInBothNotations) {
  const auto builtin = builtin_bindings();
  // Before any export the zimbrel folder is missing, so reading fails with FileNotFound rather
  // than giving an empty list.
  EXPECT_EQ(read_bindings(config_dir()), fail(Error::FileNotFound));  // no folder yet

  export_config(true);
  ASSERT_TRUE(fs::is_regular_file(dir_ / "config.json"));
  EXPECT_EQ(test::read_file(dir_ / "config.json"), json::write_hotkeys(builtin));
  // read_bindings answers in two layers. The outer one fails on errors such as a missing file; the
  // inner one is empty when the file cannot be read as bindings.
  auto loaded = read_bindings(config_dir());
  ASSERT_TRUE(loaded && *loaded);
  expect_rows_equal(**loaded, builtin);

  // With the user's config.json in place, the struct-literal export goes aside.
  export_config(false);
  EXPECT_FALSE(fs::exists(dir_ / "config.zon"));
  // Renaming the default into place makes a struct-literal user file, so both user files now exist
  // and hold the same rows.
  fs::rename(dir_ / "config_default.zon", dir_ / "config.zon");
  ASSERT_TRUE(fs::is_regular_file(dir_ / "config.zon"));
  EXPECT_EQ(test::read_file(dir_ / "config.zon"), literal_writer::write_hotkeys(builtin));
  loaded = read_bindings(config_dir());
  ASSERT_TRUE(loaded && *loaded);
  expect_rows_equal(**loaded, builtin);

  // With both user files present, each export goes to its default name, and those copies hold the
  // same text as the user files.
  export_config(false);
  export_config(true);
  EXPECT_EQ(test::read_file(dir_ / "config_default.zon"), test::read_file(dir_ / "config.zon"));
  EXPECT_EQ(test::read_file(dir_ / "config_default.json"), test::read_file(dir_ / "config.json"));

  // The malformed config.zon is not a list of bindings. config.json still holds the built-in
  // table, yet the inner result is empty.
  std::ofstream(dir_ / "config.zon") << ".{ .{ .name = 1 } }";
  loaded = read_bindings(config_dir());
  ASSERT_TRUE(loaded);
  EXPECT_FALSE(*loaded) << "a malformed file gives no list (the caller puts the built-in table in force)";
}

// With the folder present but empty, open_config opens the config.json path; once both files exist
// it opens config.zon. Each mark takes the journal's last entry, so only the open done after it is
// counted.
TEST_F(SupportFolder, OpenPrefersConfigZon) {
  fs::create_directories(dir_);
  std::uint64_t mark = desktop_.sim().journal().last();
  open_config();
  EXPECT_EQ(opened_since(mark), std::vector<std::string>{"open " + std::string(config_json())});

  std::ofstream(dir_ / "config.json") << "[]";
  std::ofstream(dir_ / "config.zon") << ".{}";
  mark = desktop_.sim().journal().last();
  open_config();
  EXPECT_EQ(opened_since(mark), std::vector<std::string>{"open " + std::string(config_zon())});
}

}  // namespace
}  // namespace zimbrel::config
