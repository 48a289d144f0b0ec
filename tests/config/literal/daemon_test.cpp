// "config.zon" as the running daemon reads it: preferred over "config.json", a rejected file
// silently replaced by the built-in bindings, at start and on a reload. The control socket's
// "LIST" shows which bindings are in force.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "config/builtin.hpp"
#include "support/daemon.hpp"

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

// The daemon with configuration files of the test's choosing.
struct ConfigDaemon : Daemon {
  void write(const std::string& name, const std::string& text) { write_config(name, text); }
  void start() {
    ASSERT_NO_FATAL_FAILURE(Daemon::start());
    ASSERT_TRUE(wait_for_socket(socket(), 10s)) << program->stderr_text();
  }
  std::string list() { return request("LIST"); }
  void reload() {
    ASSERT_TRUE(desktop().ready(5s));
    ASSERT_TRUE(desktop().ok("pick Reload Config File"));
  }
  // Waits until the main loop has handled every pick made so far: it installs the plug-in
  // once more and writes its "streamdeck: " line.
  void main_loop_caught_up() {
    const auto lines = [&] {
      const std::string err = program->stderr_text();
      std::size_t n = 0;
      for (auto at = err.find("streamdeck: "); at != std::string::npos; at = err.find("streamdeck: ", at + 1)) ++n;
      return n;
    };
    const std::size_t before = lines();
    ASSERT_TRUE(desktop().ok("pick Install Stream Deck Plugin"));
    ASSERT_TRUE(eventually([&] { return lines() == before + 1; }, 5s)) << program->stderr_text();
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
  ConfigDaemon d;
  d.write("config.json", json_text);
  d.write("config.zon", zon_text);
  d.start();
  EXPECT_EQ(d.list(), "From zon\nFrom zon too\n");
}

TEST(ConfigZon, RejectedFileGivesBuiltInBindingsSilently) {
  ConfigDaemon d;
  d.write("config.json", json_text);
  d.write("config.zon", rejected_zon);
  d.start();
  EXPECT_EQ(d.list(), builtin_list());

  // Nothing beyond what a start with a valid file prints.
  ConfigDaemon valid;
  valid.write("config.zon", zon_text);
  valid.start();
  ASSERT_EQ(valid.list(), "From zon\nFrom zon too\n");
  // The plug-in installer's line comes once the socket listens: wait for it in both.
  ASSERT_TRUE(d.program->wait_stderr("streamdeck: ", 5s));
  ASSERT_TRUE(valid.program->wait_stderr("streamdeck: ", 5s));
  EXPECT_EQ(d.program->stderr_text(), valid.program->stderr_text());
}

TEST(ConfigZon, ReloadReadsItAgainAndARejectedFileGivesBuiltIns) {
  ConfigDaemon d;
  d.write("config.zon", zon_text);
  d.start();
  ASSERT_EQ(d.list(), "From zon\nFrom zon too\n");
  ASSERT_TRUE(d.program->wait_stderr("streamdeck: ", 5s));  // the last line of a start
  const std::string started = d.program->stderr_text();

  d.write("config.zon", rejected_zon);
  d.reload();
  EXPECT_EQ(d.list_until(builtin_list()), builtin_list());

  d.write("config.zon", ".{ .{ .name = \"Again\", .command = .{ .config = .Open } } }");
  d.reload();
  EXPECT_EQ(d.list_until("Again\n"), "Again\n");
  EXPECT_EQ(d.program->stderr_text(), started) << "reloading prints nothing";
}

// Something other than a regular file at "config.zon" is a file that cannot be read, even
// with a valid "config.json" beside it: a start keeps the built-in bindings, a reload the
// bindings in force. Nothing waits on a FIFO.
TEST(ConfigZon, NotARegularFileCannotBeRead) {
  const auto make = [](const std::string& kind, const fs::path& path) {
    if (kind == "folder") fs::create_directory(path);
    if (kind == "fifo") {
      ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    }
  };
  ConfigDaemon reloaded;
  reloaded.write("config.json", json_text);
  reloaded.start();
  ASSERT_EQ(reloaded.list(), "From json\n");
  ASSERT_TRUE(reloaded.program->wait_stderr("streamdeck: ", 5s));  // the last line of a start
  const fs::path zon = reloaded.home.support_dir() + "/config.zon";
  for (std::string kind : {"folder", "fifo"}) {
    ConfigDaemon started;
    started.write("config.json", json_text);
    ASSERT_NO_FATAL_FAILURE(make(kind, started.home.support_dir() + "/config.zon"));
    started.start();
    EXPECT_EQ(started.list(), builtin_list()) << kind;

    ASSERT_NO_FATAL_FAILURE(make(kind, zon));
    reloaded.reload();
    ASSERT_NO_FATAL_FAILURE(reloaded.main_loop_caught_up());
    EXPECT_EQ(reloaded.list(), "From json\n") << kind;
    fs::remove(zon);
  }
  EXPECT_EQ(reloaded.program->stderr_text().find("error"), std::string::npos) << reloaded.program->stderr_text();
}

}  // namespace
