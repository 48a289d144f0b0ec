// "config.zon" as the running daemon reads it: preferred over "config.json", a rejected file
// silently replaced by the built-in bindings, at start and on a reload. The control socket's
// "LIST" shows which bindings are in force.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

#include "config/builtin.hpp"
#include "support/support.hpp"

namespace fs = std::filesystem;
using namespace zimbrel::test;

namespace {

constexpr const char* zon_text = R"(.{
    .{ .name = "From zon", .key = .a, .command = .{ .config = .Reload } },
    .{ .name = "Without command", .key = .b },
    .{ .name = "From zon too", .midi = .{ .msg = .NoteOn, .note = '<' }, .command = .{ .ucs = .{} } },
})";
constexpr const char* json_text = R"([{"name": "From json", "key": "a", "command": {"config": "Reload"}}])";
// Valid notation, one mismatch deep inside the last binding.
constexpr const char* rejected_zon = R"(.{
    .{ .name = "From zon", .key = .a, .command = .{ .config = .Reload } },
    .{ .name = "Bad", .multitap = .{ .items = .{ .{ .name = null, .command = .{ .protools = .{ .menu = .{ .menu_bar = .{ .clip = .{ .item = .Cut } } } } } } } } },
})";

// What "LIST" answers for the built-in bindings: the names of those with a name and a command.
std::string builtin_list() {
  std::string out;
  for (const auto& h : zimbrel::config::builtin_bindings())
    if (h.name && h.command) out += *h.name + "\n";
  return out;
}

struct Daemon {
  TempHome home;
  Env env;
  std::unique_ptr<Program> program;

  Daemon() : env(base_env(home.path())) {
    env["NO_COLOR"] = "1";
    env["ZIMBREL_SIM_SOCKET"] = home.path() + "/desktop.sock";
    home.make_support_dir();
  }
  void write(const std::string& name, const std::string& text) {
    home.write_file("Library/Application Support/zimbrel/" + name, text);
  }
  void start() {
    auto p = Program::start(ZIMBREL_BINARY, env);
    ASSERT_TRUE(p) << p.error();
    program = std::move(*p);
    ASSERT_TRUE(wait_for_socket(home.daemon_socket(), 10s)) << program->stderr_text();
  }
  std::string list() {
    auto reply = send_line(home.daemon_socket(), "LIST", 5s);
    return reply ? *reply : "no reply: " + reply.error();
  }
  void reload() {
    Desktop desktop(env.at("ZIMBREL_SIM_SOCKET"));
    ASSERT_TRUE(desktop.ready(5s));
    ASSERT_TRUE(desktop.ok("pick Reload Config File"));
  }
  // LIST until it answers `want` (a reload runs on the main loop), within a bound.
  std::string list_until(const std::string& want) {
    std::string got;
    for (int i = 0; i < 100; ++i) {
      got = list();
      if (got == want) break;
      ::usleep(50'000);
    }
    return got;
  }
};

TEST(ConfigZon, PreferredOverConfigJson) {
  Daemon d;
  d.write("config.json", json_text);
  d.write("config.zon", zon_text);
  d.start();
  EXPECT_EQ(d.list(), "From zon\nFrom zon too\n");
}

TEST(ConfigZon, RejectedFileGivesBuiltInBindingsSilently) {
  Daemon d;
  d.write("config.json", json_text);
  d.write("config.zon", rejected_zon);
  d.start();
  EXPECT_EQ(d.list(), builtin_list());

  // Nothing beyond what a start with a valid file prints.
  Daemon valid;
  valid.write("config.zon", zon_text);
  valid.start();
  ASSERT_EQ(valid.list(), "From zon\nFrom zon too\n");
  EXPECT_EQ(d.program->stderr_text(), valid.program->stderr_text());
}

TEST(ConfigZon, ReloadReadsItAgainAndARejectedFileGivesBuiltIns) {
  Daemon d;
  d.write("config.zon", zon_text);
  d.start();
  ASSERT_EQ(d.list(), "From zon\nFrom zon too\n");
  const std::string started = d.program->stderr_text();

  d.write("config.zon", rejected_zon);
  d.reload();
  EXPECT_EQ(d.list_until(builtin_list()), builtin_list());

  d.write("config.zon", ".{ .{ .name = \"Again\", .command = .{ .config = .Open } } }");
  d.reload();
  EXPECT_EQ(d.list_until("Again\n"), "Again\n");
  EXPECT_EQ(d.program->stderr_text(), started) << "reloading prints nothing";
}

}  // namespace
