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

struct ToolRun {
  int status = -1;
  std::string out;
  std::string err;
};

ToolRun run(const std::string& args) {
  char tmpl[] = "/tmp/zimbrel-tool-XXXXXX";
  const fs::path dir = ::mkdtemp(tmpl);
  const std::string cmd =
      std::string(ZIMBREL_CONFIG_TOOL) + " " + args + " >" + (dir / "out").string() + " 2>" + (dir / "err").string();
  ToolRun r;
  const int raw = std::system(cmd.c_str());
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = test::read_file(dir / "out");
  r.err = test::read_file(dir / "err");
  fs::remove_all(dir);
  return r;
}

TEST(ConfigTool, ExportPrintsTheBuiltInBindingsExactly) {
  const ToolRun j = run("export json");
  EXPECT_EQ(j.status, 0);
  EXPECT_EQ(j.out, json::write_hotkeys(builtin_bindings()));
  EXPECT_EQ(j.err, "");
  const ToolRun z = run("export zon");
  EXPECT_EQ(z.status, 0);
  EXPECT_EQ(z.out, literal_writer::write_hotkeys(builtin_bindings()));
}

TEST(ConfigTool, CheckPrintsWhatItReadOrTheError) {
  const std::string fixtures = ZIMBREL_CONFIG_FIXTURES;
  const ToolRun ok = run(fixtures + "/every_field.json");
  EXPECT_EQ(ok.status, 2) << "a file without the check verb is a usage error";

  const ToolRun good = run("check " + fixtures + "/every_field.json");
  EXPECT_EQ(good.status, 0);
  EXPECT_EQ(good.err, "");
  auto expected = json::read_hotkeys(test::read_file(fs::path(fixtures) / "every_field.json"));
  ASSERT_TRUE(expected);
  EXPECT_EQ(good.out, json::write_hotkeys(*expected));

  const ToolRun bad = run("check " + fixtures + "/unknown_deep.json");
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.out, "");
  EXPECT_EQ(bad.err,
            "error: UnknownField at line 3, column 101: [1].multitap.items[0].command.protools.menu.dump.depth\n");

  const ToolRun bom = run("check " + fixtures + "/byte_order_mark.json");
  EXPECT_EQ(bom.status, 1);
  EXPECT_EQ(bom.err, "error: SyntaxError at line 1, column 1\n");

  const ToolRun missing = run("check /nonexistent/config.json");
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "error: FileNotFound\n");
}

TEST(ConfigTool, CheckReadsTheStructLiteralNotationByName) {
  char tmpl[] = "/tmp/zimbrel-zon-XXXXXX";
  const fs::path dir = ::mkdtemp(tmpl);
  std::ofstream(dir / "config.zon") << literal_writer::write_hotkeys(builtin_bindings());
  std::ofstream(dir / "bad.zon") << ".{ .{ .name = .x } }";
  const ToolRun good = run("check " + (dir / "config.zon").string());
  EXPECT_EQ(good.status, 0);
  EXPECT_EQ(good.out, json::write_hotkeys(builtin_bindings()));
  const ToolRun bad = run("check " + (dir / "bad.zon").string());
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.err, "error: ParseZon: [0].name\n");
  fs::remove_all(dir);
}

TEST(ConfigTool, CheckSaysWhereTheFaultIs) {
  struct Case {
    const char* name;
    const char* text;
    std::string err;  // standard error starts with this
  };
  const Case cases[] = {
      {"bad_key.json", "[\n  {\"name\": \"a\"},\n  {\"name\": \"b\", \"key\": \"nokey\"}\n]",
       "error: InvalidEnumTag at line 3, column 24: [1].key\n"},
      {"unknown_tag.json", R"([{}, {"command": {"protools": {"bogus": {}}}}])",
       "error: UnknownField at line 1, column 32: [1].command.protools.bogus\n"},
      {"cut_short.json", "[{}", "error: UnexpectedEndOfInput at line 1, column 4\n"},
      {"two_commas.zon", ".{\n    .{ .name = \"a\" },\n    .{ .name = \"b\" ,, },\n}",
       "error: ParseZon at line 3, column "},
      {"unknown_tag.zon", ".{ .{}, .{ .command = .{ .protools = .{ .bogus = .{} } } } }",
       "error: ParseZon: [1].command.protools.bogus\n"},
  };
  char tmpl[] = "/tmp/zimbrel-where-XXXXXX";
  const fs::path dir = ::mkdtemp(tmpl);
  for (const auto& c : cases) {
    std::ofstream(dir / c.name) << c.text;
    const ToolRun r = run("check " + (dir / c.name).string());
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_TRUE(r.err.starts_with(c.err)) << c.name << ": " << r.err;
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace zimbrel::config
