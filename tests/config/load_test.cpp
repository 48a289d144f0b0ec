// Loading the configuration from files on disk, and exporting into the support folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/unique_fd.hpp"
#include "config/export.hpp"
#include "config/file_io.hpp"
#include "config/json.hpp"
#include "config/load.hpp"
#include "support/files.hpp"
#include "support/outcome.hpp"

namespace zimbrel::config {
namespace {

namespace fs = std::filesystem;

using test::write_file;

// Reads a fixture file from the folder named by the ZIMBREL_CONFIG_FIXTURES build definition.
std::string fixture(std::string_view name) { return test::read_file(fs::path(ZIMBREL_CONFIG_FIXTURES) / name); }

// Each test gets a fresh mkdtemp root holding an empty "support" folder. TearDown removes the
// whole root, which also covers anything a test creates beside "support".
class TempFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp rewrites the XXXXXX in place, so the template must be a writable array rather than a
    // string literal.
    char tmpl[] = "/tmp/zimbrel-config-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    dir_ = root_ / "support";
    fs::create_directory(dir_);
  }
  void TearDown() override { fs::remove_all(root_); }

  fs::path root_;
  fs::path dir_;
};

// A small binding table, written and read back.
const std::vector<hotkeys::Hotkey>& sample() {
  // Parsed once on first use and then shared by every test that calls sample().
  static const std::vector<hotkeys::Hotkey> table = [] {
    auto r = json::read_hotkeys(R"([{"name":"Built in","key":"i","modifiers":["hypr"],"command":{"config":"Reload"}},
                                    {"name":"Other","key":"u","command":{"ucs":{"minimal":true}}}])");
    return r ? *r : std::vector<hotkeys::Hotkey>{};
  }();
  return table;
}

// What one reading gave, as one comparable text: an error name, "no list" (a text that cannot
// be parsed), or the count.
std::string outcome(const Result<std::optional<std::vector<hotkeys::Hotkey>>>& r) {
  // Checked in order: an error first, then a file that parsed to no list, then a count.
  if (!r) return test::error_text(r.error());
  if (!*r) return "no list";
  return std::to_string((*r)->size()) + " bindings";
}

// `text`, then spaces up to `size` bytes, written a block at a time.
void write_padded(const fs::path& path, std::string_view text, std::uintmax_t size) {
  // The text must fit in the requested size. The remainder is filled in blocks of up to 1 MiB, so
  // a 256 MiB file never needs a buffer of that size.
  ASSERT_LE(text.size(), size);
  std::ofstream out(path, std::ios::binary);
  out << text;
  const std::string block(std::size_t{1} << 20, ' ');
  for (std::uintmax_t left = size - text.size(); left > 0;) {
    // Writes a full block while more than 1 MiB remains, then only the leftover bytes.
    const auto n = static_cast<std::size_t>(std::min<std::uintmax_t>(left, block.size()));
    out.write(block.data(), static_cast<std::streamsize>(n));
    left -= n;
  }
  ASSERT_TRUE(out.flush());
}

struct LoadCase {
  std::string label;
  // Besides "<dir>", the content "<fifo>" makes a named pipe, "<link>target" makes a symbolic
  // link, and "<padded>N" writes one binding padded with spaces to N bytes.
  std::map<std::string, std::string> files;  // name -> content; the content "<dir>" makes a folder
  std::string expected;
};

// Whenever config.zon is present it decides the outcome, even if it fails to parse or is not a
// regular file; the read never falls back to config.json. Pipes and device links fail at once
// instead of blocking. Nothing may be written to stderr in any case.
TEST_F(TempFolder, LoadOutcomes) {
  const std::string valid = R"([{"name":"mine","key":"a","command":{"config":"Reload"}}])";
  const std::vector<LoadCase> cases = {
      {"neither file", {}, "error.FileNotFound"},
      {"only config.json", {{"config.json", valid}}, "1 bindings"},
      {"both files: config.zon wins",
       {{"config.zon", ".{ .{ .name = \"zon\", .key = .a }, .{} }"}, {"config.json", valid}},
       "2 bindings"},
      {"config.zon malformed beside a valid config.json",
       {{"config.zon", ".{ .{ .nme = \"x\" } }"}, {"config.json", valid}},
       "no list"},
      {"config.zon empty", {{"config.zon", ""}}, "no list"},
      // Only a regular file can be read; anything else at the name is an error, never waited on.
      {"folder named config.zon", {{"config.zon", "<dir>"}, {"config.json", valid}}, "error.IsDir"},
      {"folder named config.json", {{"config.json", "<dir>"}}, "error.IsDir"},
      {"FIFO named config.json", {{"config.json", "<fifo>"}}, "error.NotRegularFile"},
      {"FIFO named config.zon", {{"config.zon", "<fifo>"}, {"config.json", valid}}, "error.NotRegularFile"},
      {"config.json linked to a device", {{"config.json", "<link>/dev/zero"}}, "error.NotRegularFile"},
      {"config.zon linked to nothing, beside a valid config.json",
       {{"config.zon", "<link>nowhere.zon"}, {"config.json", valid}},
       "error.FileNotFound"},
      {"config.json linked to a valid file",
       {{"config.json", "<link>other.json"}, {"other.json", valid}},
       "1 bindings"},
      {"config.json of 256 MiB and one byte", {{"config.json", "<padded>268435457"}}, "1 bindings"},
      {"empty file", {{"config.json", ""}}, "no list"},
      {"null", {{"config.json", "null"}}, "no list"},
      {"object", {{"config.json", "{}"}}, "no list"},
      {"open bracket", {{"config.json", "["}}, "no list"},
      {"empty array", {{"config.json", "[]"}}, "0 bindings"},
      {"one empty binding", {{"config.json", "[{}]"}}, "1 bindings"},
      {"nulls", {{"config.json", R"([{"name":null,"key":null,"command":null}])"}}, "1 bindings"},
      {"duplicate key", {{"config.json", R"([{"name":"a","name":"b"}])"}}, "no list"},
      {"key Name", {{"config.json", R"([{"Name":"a"}])"}}, "no list"},
      {"trailing text", {{"config.json", fixture("trailing_text.json")}}, "no list"},
      {"trailing white space", {{"config.json", fixture("trailing_space.json")}}, "1 bindings"},
      {"byte-order mark", {{"config.json", fixture("byte_order_mark.json")}}, "no list"},
      {"unknown key deep in a tap item", {{"config.json", fixture("unknown_deep.json")}}, "no list"},
      {"every field", {{"config.json", fixture("every_field.json")}}, "3 bindings"},
      {"nested too deep", {{"config.json", std::string(600, '[') + std::string(600, ']')}}, "no list"},
  };
  for (const auto& c : cases) {
    // The folder is rebuilt for each case, so files from an earlier case cannot affect a later
    // one.
    fs::remove_all(dir_);
    fs::create_directory(dir_);
    for (const auto& [name, content] : c.files) {
      if (content == "<dir>") {
        fs::create_directory(dir_ / name);
      } else if (content == "<fifo>") {
        ASSERT_EQ(::mkfifo((dir_ / name).c_str(), 0600), 0) << c.label;
      } else if (content.starts_with("<link>")) {
        // substr(6) drops "<link>". A relative target resolves against the folder holding the
        // link.
        fs::create_symlink(content.substr(6), dir_ / name);
      } else if (content.starts_with("<padded>")) {  // one binding, then spaces up to that size
        // substr(8) drops "<padded>". 268435457 is 2^28+1, one byte over 256 MiB, and it still
        // loads.
        ASSERT_NO_FATAL_FAILURE(write_padded(dir_ / name, valid, std::stoull(content.substr(8)))) << c.label;
      } else {
        write_file(dir_ / name, content);
      }
    }
    testing::internal::CaptureStderr();
    const auto r = read_bindings(dir_.string());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.label;
    EXPECT_EQ(outcome(r), c.expected) << c.label;
  }
}

// A missing folder and a plain file given as the folder are told apart: FileNotFound versus
// NotDir.
TEST_F(TempFolder, MissingFolderAndUnreadableFile) {
  EXPECT_EQ(outcome(read_bindings((root_ / "absent").string())), "error.FileNotFound");
  write_file(root_ / "plain", "x");
  EXPECT_EQ(outcome(read_bindings((root_ / "plain").string())), "error.NotDir");
  // Root ignores permission bits, so the unreadable-file check runs only for other users. An
  // unreadable config.zon gives AccessDenied rather than falling back to config.json.
  if (::geteuid() != 0) {
    write_file(dir_ / "config.zon", ".{}");
    ::chmod((dir_ / "config.zon").c_str(), 0);
    write_file(dir_ / "config.json", "[]");
    EXPECT_EQ(outcome(read_bindings(dir_.string())), "error.AccessDenied");
  }
}

TEST_F(TempFolder, ReadsARegularFileWhole) {
  write_file(dir_ / "ten", "0123456789");
  base::UniqueFd folder;
  ASSERT_TRUE(file_io::open_dir(dir_.string(), folder));
  std::string text;
  EXPECT_TRUE(file_io::read_regular(folder, "ten", text));
  EXPECT_EQ(text, "0123456789");
  EXPECT_EQ(file_io::read_regular(folder, "absent", text), fail(Error::FileNotFound));
  // A failed read empties the output string, rather than leaving the previous content in it.
  EXPECT_EQ(text, "");
}

TEST_F(TempFolder, ReadsAFileOfSeveralMegabytes) {
  std::string text = "[";
  const std::string row =
      R"({"name":"row","key":"a","modifiers":["cmd","shift"],"command":{"protools":{"marker":{"goto":{"ruler":"BG"}}}}})";
  const std::size_t rows = 40000;
  for (std::size_t i = 0; i < rows; ++i) text += (i ? "," : "") + row;
  text += "]";
  // Each row is about 110 bytes, so 40000 rows come to roughly 4.4 MB. The assertion keeps the
  // file above 4 MiB even if the row is edited.
  ASSERT_GT(text.size(), std::size_t{4} << 20);
  write_file(dir_ / "config.json", text);
  EXPECT_EQ(outcome(read_bindings(dir_.string())), std::to_string(rows) + " bindings");
}

TEST_F(TempFolder, ExportNamesTheFileAndRoundTripsThroughLoad) {
  const fs::path support = root_ / "fresh";  // created by the export
  // true selects JSON output. The support folder does not exist yet, and the export creates it.
  export_bindings(support.string(), true, sample());
  ASSERT_TRUE(fs::is_regular_file(support / "config.json"));
  const std::string first = test::read_file(support / "config.json");
  EXPECT_EQ(first, json::write_hotkeys(sample()));
  // The exported file ends at the closing bracket, with no trailing newline.
  EXPECT_EQ(first.back(), ']');

  const auto loaded = read_bindings(support.string());
  ASSERT_TRUE(loaded && *loaded);
  const std::vector<hotkeys::Hotkey>& rows = **loaded;
  ASSERT_EQ(rows.size(), sample().size());
  for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i], sample()[i]) << "row " << i;

  // A second export leaves the user's file alone and writes (and then replaces) the default.
  write_file(support / "config.json", "[]");
  // The existing config.json stays as written; the exported table goes to config_default.json.
  export_bindings(support.string(), true, sample());
  EXPECT_EQ(test::read_file(support / "config.json"), "[]");
  EXPECT_EQ(test::read_file(support / "config_default.json"), first);
  // The stale default is longer than the new content, so this step checks that the rewrite
  // truncates the file rather than overwriting only its start.
  write_file(support / "config_default.json", "stale and longer than nothing at all, to be truncated");
  export_bindings(support.string(), true, sample());
  EXPECT_EQ(test::read_file(support / "config_default.json"), first);

  // The struct-literal export never makes a "config.zon" that would shadow the user's file.
  export_bindings(support.string(), false, sample());
  EXPECT_FALSE(fs::exists(support / "config.zon"));
  EXPECT_EQ(test::read_file(support / "config_default.zon").substr(0, 3), ".{ ");
}

// A folder at the file's name is left in place, and the table still reaches config_default.json.
TEST_F(TempFolder, ExportIntoAFolderNamedLikeTheFile) {
  fs::create_directory(dir_ / "config.json");
  export_bindings(dir_.string(), true, sample());
  EXPECT_TRUE(fs::is_directory(dir_ / "config.json"));
  EXPECT_EQ(test::read_file(dir_ / "config_default.json"), json::write_hotkeys(sample()));
}

// Only the last folder level is created. A missing parent stops the export with one line on stderr
// and leaves nothing behind.
TEST_F(TempFolder, ExportStopsWhenTheFolderCannotBeMade) {
  const fs::path deep = root_ / "missing" / "support";
  testing::internal::CaptureStderr();
  export_bindings(deep.string(), true, sample());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "export failed: error.FileNotFound\n");
  EXPECT_FALSE(fs::exists(deep));
}

}  // namespace
}  // namespace zimbrel::config
