// The zimbrel-config program, run as a person or a script runs it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "config/builtin.hpp"
#include "config/json.hpp"
#include "config/literal_form.hpp"
#include "support/files.hpp"

namespace zimbrel::config {
namespace {

namespace fs = std::filesystem;

// status stays -1 when the program did not exit normally, for example when a signal killed it.
struct ToolRun {
  int status = -1;
  std::string out;
  std::string err;
};

// The arguments are pasted into a shell command line without quoting. Standard output and standard
// error go to files in a fresh temporary folder, which are read back and then deleted.
ToolRun run(const std::string& args) {
  char tmpl[] = "/tmp/zimbrel-tool-XXXXXX";
  const fs::path dir = ::mkdtemp(tmpl);
  const std::string cmd =
      std::string(ZIMBREL_CONFIG_TOOL) + " " + args + " >" + (dir / "out").string() + " 2>" + (dir / "err").string();
  ToolRun r;
  const int raw = std::system(cmd.c_str());
  // WEXITSTATUS is only meaningful after a normal exit, which is why WIFEXITED is checked first.
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = test::read_file(dir / "out");
  r.err = test::read_file(dir / "err");
  fs::remove_all(dir);
  return r;
}

// Each export's output must be exactly the library writer's text followed by one newline.
TEST(ConfigTool, ExportPrintsTheBuiltInBindingsExactlyThenALineEnd) {
  const ToolRun j = run("export json");
  EXPECT_EQ(j.status, 0);
  EXPECT_EQ(j.out, json::write_hotkeys(builtin_bindings()) + "\n");
  EXPECT_EQ(j.err, "");
  const ToolRun z = run("export zon");
  EXPECT_EQ(z.status, 0);
  EXPECT_EQ(z.out, literal_writer::write_hotkeys(builtin_bindings()) + "\n");
}

TEST(ConfigTool, CheckPrintsWhatItReadOrTheError) {
  const std::string fixtures = ZIMBREL_CONFIG_FIXTURES;
  // A file path given without a verb must be refused as a usage error (status 2), not checked.
  const ToolRun ok = run(fixtures + "/every_field.json");
  EXPECT_EQ(ok.status, 2) << "a file without the check verb is a usage error";

  const ToolRun good = run("check " + fixtures + "/every_field.json");
  EXPECT_EQ(good.status, 0);
  EXPECT_EQ(good.err, "");
  // The expected output is built by reading the fixture and writing it again, so check must print
  // the normalized JSON form, not the file's bytes.
  auto expected = json::read_hotkeys(test::read_file(fs::path(fixtures) / "every_field.json"));
  ASSERT_TRUE(expected);
  EXPECT_EQ(good.out, json::write_hotkeys(*expected) + "\n");

  const ToolRun bad = run("check " + fixtures + "/unknown_deep.json");
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.out, "");
  // A field error gives its kind, the line and column, and the path from the top-level array index
  // down to the offending field.
  EXPECT_EQ(bad.err,
            "error: UnknownField at line 3, column 101: [1].multitap.items[0].command.protools.menu.dump.depth\n");

  const ToolRun bom = run("check " + fixtures + "/byte_order_mark.json");
  EXPECT_EQ(bom.status, 1);
  EXPECT_EQ(bom.err, "error: SyntaxError at line 1, column 1\n");

  const ToolRun missing = run("check /nonexistent/config.json");
  EXPECT_EQ(missing.status, 1);
  // A file that cannot be opened has no position, only its reason in parentheses.
  EXPECT_EQ(missing.err, "error: FileNotFound (cannot open /nonexistent/config.json)\n");
}

// The notation is chosen from the .zon extension, so a file of built-in bindings in that notation
// must check clean.
TEST(ConfigTool, CheckReadsTheStructLiteralNotationByName) {
  char tmpl[] = "/tmp/zimbrel-zon-XXXXXX";
  const fs::path dir = ::mkdtemp(tmpl);
  // The temporary stream is flushed and closed at the end of the statement, before the tool reads
  // the file.
  std::ofstream(dir / "config.zon") << literal_writer::write_hotkeys(builtin_bindings());
  std::ofstream(dir / "bad.zon") << ".{ .{ .name = .x } }";
  const ToolRun good = run("check " + (dir / "config.zon").string());
  EXPECT_EQ(good.status, 0);
  // Whatever notation was read, check prints JSON.
  EXPECT_EQ(good.out, json::write_hotkeys(builtin_bindings()) + "\n");
  const ToolRun bad = run("check " + (dir / "bad.zon").string());
  EXPECT_EQ(bad.status, 1);
  // For the struct-literal notation the parser's own error name follows ParseZon in parentheses.
  EXPECT_EQ(bad.err, "error: ParseZon (UnexpectedToken) at line 1, column 15: [0].name\n");
  fs::remove_all(dir);
}

TEST(ConfigTool, CheckSaysWhereTheFaultIs) {
  struct Case {
    const char* name;
    const char* text;
    std::string err;
  };
  const Case cases[] = {
      {"bad_key.json", "[\n  {\"name\": \"a\"},\n  {\"name\": \"b\", \"key\": \"nokey\"}\n]",
       "error: InvalidEnumTag at line 3, column 24: [1].key\n"},
      {"unknown_tag.json", R"([{}, {"command": {"protools": {"bogus": {}}}}])",
       "error: UnknownField at line 1, column 32: [1].command.protools.bogus\n"},
      {"cut_short.json", "[{}", "error: UnexpectedEndOfInput at line 1, column 4\n"},
      // The struct-literal notation: line, column and path as for JSON, and the fault behind
      // its one error, of the notation or of the vocabulary.
      {"two_commas.zon", ".{\n    .{ .name = \"a\" },\n    .{ .name = \"b\" ,, },\n}",
       "error: ParseZon (SyntaxError) at line 3, column 21: [1]\n"},
      {"cut_short.zon", ".{ .{ .name = \"a\"", "error: ParseZon (UnexpectedEndOfInput) at line 1, column 18: [0]\n"},
      {"bad_number.zon", ".{ .{ .midi = .{ .msg = .NoteOn, .note = 0x } } }",
       "error: ParseZon (InvalidNumber) at line 1, column 42: [0].midi.note\n"},
      {"twice.zon", ".{ .{ .name = \"a\", .name = \"b\" } }",
       "error: ParseZon (DuplicateField) at line 1, column 21: [0].name\n"},
      {"unknown_tag.zon", ".{ .{}, .{ .command = .{ .protools = .{ .bogus = .{} } } } }",
       "error: ParseZon (UnknownField) at line 1, column 42: [1].command.protools.bogus\n"},
      {"bad_key.zon", ".{\n  .{ .name = \"a\" },\n  .{ .name = \"b\", .key = .nokey },\n}",
       "error: ParseZon (InvalidEnumTag) at line 3, column 26: [1].key\n"},
      {"no_note.zon", ".{ .{ .midi = .{ .msg = .NoteOn } } }",
       "error: ParseZon (MissingField) at line 1, column 15: [0].midi\n"},
      {"note_too_big.zon", ".{ .{ .midi = .{ .msg = .NoteOn, .note = 300 } } }",
       "error: ParseZon (Overflow) at line 1, column 42: [0].midi.note\n"},
  };
  char tmpl[] = "/tmp/zimbrel-where-XXXXXX";
  const fs::path dir = ::mkdtemp(tmpl);
  // Each case gets its own file, checked and compared by itself.
  for (const auto& c : cases) {
    std::ofstream(dir / c.name) << c.text;
    const ToolRun r = run("check " + (dir / c.name).string());
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_EQ(r.err, c.err) << c.name;
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace zimbrel::config
