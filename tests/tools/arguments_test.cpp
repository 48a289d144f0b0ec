// Every program's arguments: `--help` is the usage on standard output with status 0, a bad
// argument the usage on standard error with status 2, and nothing else happens (no request
// sent, no server started, no daemon run).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/files.hpp"
#include "support/support.hpp"

namespace zimbrel::test {
namespace {

// One run of a program and what it must give back.
struct Case {
  // The path of the program to run, one of the macros the test is compiled with.
  const char* program;
  // Only the arguments after the program; Program::start adds the path as argv[0].
  std::vector<std::string> args;
  // The status wait_exit must return: 0 for help, 2 for a usage error.
  int status;
  std::string out;  // standard output starts with this ("" : is empty)
  std::string err;  // standard error holds this ("" : is empty)
};

// clang-format off
const Case cases[] = {
    {PTSL_SEND, {"--help"}, 0, "usage: ptsl-send COMMAND [BODY]\n", ""},
    {PTSL_SEND, {}, 2, "", "usage: ptsl-send COMMAND [BODY]\n"},
    {PTSL_SEND, {"abc"}, 2, "", "ptsl-send: not a command number: abc\nusage: ptsl-send"},
    {PTSL_SEND, {"38x"}, 2, "", "not a command number: 38x\n"},
    {PTSL_SEND, {"-1"}, 2, "", "not a command number: -1\n"},
    {PTSL_SEND, {"2147483648"}, 2, "", "not a command number: 2147483648\n"},
    {PTSL_SEND, {"38", "{}", "more"}, 2, "", "usage: ptsl-send"},
    {PTSL_FAKE_SERVER, {"--help"}, 0, "usage: ptsl-fake-server PORT [SCRIPT]\n", ""},
    {PTSL_FAKE_SERVER, {"-h"}, 0, "usage: ptsl-fake-server PORT [SCRIPT]\n", ""},
    {PTSL_FAKE_SERVER, {}, 2, "", "usage: ptsl-fake-server"},
    {PTSL_FAKE_SERVER, {"-1"}, 2, "", "ptsl-fake-server: not a port (0-65535): -1\n"},
    {PTSL_FAKE_SERVER, {"70000"}, 2, "", "not a port (0-65535): 70000\n"},
    {PTSL_FAKE_SERVER, {"port"}, 2, "", "not a port (0-65535): port\n"},
    {PTSL_FAKE_SERVER, {"0", "script", "more"}, 2, "", "usage: ptsl-fake-server"},
    {ZIMBREL_SCHEMA, {"--help"}, 0, "usage: zimbrel-schema\n", ""},
    {ZIMBREL_SCHEMA, {"json"}, 2, "", "zimbrel-schema: no arguments expected: json\nusage: zimbrel-schema\n"},
    {ZIMBREL_SCHEMA, {}, 0, "{\"kind\":\"union\"", ""},
    {ZIMBREL_CONFIG, {"--help"}, 0, "usage: zimbrel-config check FILE", ""},
    {ZIMBREL_CONFIG, {}, 2, "", "zimbrel-config: a subcommand is needed: check or export\nusage: zimbrel-config"},
    {ZIMBREL_CONFIG, {"lint", "x.json"}, 2, "", "zimbrel-config: unknown subcommand: lint\n"},
    {ZIMBREL_CONFIG, {"check"}, 2, "", "zimbrel-config: check takes one FILE\n"},
    {ZIMBREL_CONFIG, {"check", "a.json", "b.json"}, 2, "", "zimbrel-config: check takes one FILE\n"},
    {ZIMBREL_CONFIG, {"export"}, 2, "", "zimbrel-config: export takes zon or json\n"},
    {ZIMBREL_CONFIG, {"export", "yaml"}, 2, "", "zimbrel-config: not a notation (zon or json): yaml\n"},
    {ZIMBREL_DESKTOP, {"--help"}, 0, "usage: zimbrel-desktop [--socket PATH] [--timeout MS] REQUEST", ""},
    {ZIMBREL_DESKTOP, {"help"}, 0, "usage: zimbrel-desktop", ""},
    {ZIMBREL_DESKTOP, {}, 2, "", "zimbrel-desktop: a request is needed\nusage: zimbrel-desktop"},
    {ZIMBREL_DESKTOP, {"frobnicate"}, 2, "", "zimbrel-desktop: unknown request: frobnicate\n"},
    {ZIMBREL_DESKTOP, {"launch"}, 2, "", "zimbrel-desktop: usage: launch <bundle id>\n"},
    {ZIMBREL_DESKTOP, {"click", "1", "2", "3"}, 2, "", "zimbrel-desktop: usage: click <x> <y>\n"},
    {ZIMBREL_DESKTOP, {"--timeout", "soon", "menu"}, 2, "", "not a time-out in milliseconds (1-3600000): soon\n"},
    {ZIMBREL_DESKTOP, {"--timeout", "0", "menu"}, 2, "", "not a time-out in milliseconds (1-3600000): 0\n"},
    {ZIMBREL_DESKTOP, {"--timeout"}, 2, "", "zimbrel-desktop: --timeout needs a value\n"},
    {ZIMBREL_DESKTOP, {"menu", "--socket"}, 2, "", "zimbrel-desktop: usage: menu\n"},
    {ZIMBREL_DESKTOP, {"--verbose", "menu"}, 2, "", "zimbrel-desktop: unknown option: --verbose\n"},
    {ZIMBREL_BINARY, {"--help"}, 2, "", "usage: zimbrel (no arguments): the zimbrel daemon"},
    {ZIMBREL_BINARY, {"start"}, 2, "", "HOME (required) and NO_COLOR / CLICOLOR_FORCE"},
};
// clang-format on

TEST(ToolArguments, HelpOnStandardOutputAndBadArgumentsOnStandardErrorWithStatusTwo) {
  // Each case gets a fresh home, so the check for Library sees only what that case made.
  for (const auto& c : cases) {
    TempHome home;
    // Standard output goes to a file at the top of the home, outside Library, so capturing it does
    // not trip the final check.
    const std::string out_file = home.path() + "/out";
    // The program's file name followed by each argument quoted, for example "ptsl-send '38' '{}'
    // 'more'".
    std::string label = std::filesystem::path(c.program).filename().string();
    for (const auto& a : c.args) label += " '" + a + "'";
    // base_env passes on only HOME, PATH and the sanitizer variables, so no socket setting of this
    // process reaches the program.
    auto program = Program::start(c.program, base_env(home.path()), c.args, out_file);
    ASSERT_TRUE(program) << program.error();
    // A program killed by a signal returns 128 plus the signal, which no case expects.
    EXPECT_EQ((*program)->wait_exit(10s), c.status) << label;
    // Read after the program has ended, so its output is complete.
    const std::string out = read_file(out_file);
    const std::string err = (*program)->stderr_text();
    // A prefix is enough, since the help may go on past its first line.
    if (c.out.empty())
      EXPECT_EQ(out, "") << label;
    else
      EXPECT_TRUE(out.starts_with(c.out)) << label << "\n" << out;
    // A substring is enough, since the message may come with the program's name before it or the
    // usage after it.
    if (c.err.empty())
      EXPECT_EQ(err, "") << label;
    else
      EXPECT_NE(err.find(c.err), std::string::npos) << label << "\n" << err;
    // Nothing ran: no daemon, no machine, no folder made in the home.
    EXPECT_FALSE(std::filesystem::exists(home.path() + "/Library")) << label;
  }
}

// What is installed is the programs and the transport library, no document: a program's help
// that sends the user to a file of the source tree (a README, a source file) sends them nowhere.
// The fake server's help holds its script's rules itself.
TEST(ToolArguments, HelpNamesNoFileOfTheSourceTree) {
  // Every program is run with --help; the daemon answers that with its usage on standard error, so
  // both outputs are searched together.
  for (const char* program :
       {PTSL_SEND, PTSL_FAKE_SERVER, ZIMBREL_SCHEMA, ZIMBREL_CONFIG, ZIMBREL_DESKTOP, ZIMBREL_BINARY}) {
    TempHome home;
    const std::string out_file = home.path() + "/out";
    auto run = Program::start(program, base_env(home.path()), {"--help"}, out_file);
    ASSERT_TRUE(run) << run.error();
    (void)(*run)->wait_exit(10s);
    const std::string help = read_file(out_file) + (*run)->stderr_text();
    // An ASSERT, so the whole test stops at the first program that prints no usage.
    ASSERT_NE(help.find("usage: "), std::string::npos) << program;
    // "see README.md" would fail twice, on "README" and on ".md".
    for (const char* named : {"README", ".md", ".cpp", ".hpp", "tools/", "src/"})
      EXPECT_EQ(help.find(named), std::string::npos) << program << " names " << named << ":\n" << help;
    // A string_view comparison compares contents, not pointers.
    if (std::string_view(program) == PTSL_FAKE_SERVER) {
      for (const char* rule :
           {"[always] COMMAND ANSWER", "status N [BODY]", "error [JSON]", "raw HEX", "grpc CODE [MESSAGE]", "huge SIZE",
            "hang [BODY]", "file PATH", "\"release\"", "\"quit\""})
        EXPECT_NE(help.find(rule), std::string::npos) << rule;
    }
  }
}

}  // namespace
}  // namespace zimbrel::test
