// Start-up as a user sees it: the real daemon binary on a temporary HOME, its standard error,
// exit status, files, control socket and the simulated desktop's status menu and key tap.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "base/unique_fd.hpp"
#include "base/unix_socket.hpp"
#include "sim/default_fixture.hpp"
#include "support/daemon.hpp"
#include "support/thread_quota.hpp"

namespace fs = std::filesystem;
using namespace zimbrel::test;
using zimbrel::base::UniqueFd;
namespace unix_socket = zimbrel::base::unix_socket;

namespace {

bool is_socket(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

// The file's inode number; 0 when there is no file.
ino_t inode_of(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Leaves a socket file behind at `path`, as a killed daemon would.
void leave_stale_socket(const std::string& path) {
  auto fd = unix_socket::bind(path);
  ASSERT_TRUE(fd);
  ::close(*fd);
}

// Connects to `path` until its listener's queue is full, so that a connect that waits would wait
// there; the connections queued.
std::vector<UniqueFd> fill_queue(const std::string& path) {
  auto address = unix_socket::address(path);
  std::vector<UniqueFd> queued;
  if (!address) return queued;
  for (;;) {
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (::connect(fd.get(), address->get(), address->length) != 0) {
      EXPECT_EQ(errno, EAGAIN) << "a full queue";
      return queued;
    }
    queued.push_back(std::move(fd));
  }
}

}  // namespace

TEST(Startup, MissingHomeIsOneErrorLineAndStatusOne) {
  struct Case {
    const char* no_color;
    const char* force;
    std::string want;
  };
  const Case cases[] = {
      {"1", nullptr, "error: NoHomeDir\n"},
      {nullptr, "1", "\x1b[1;31merror:\x1b[0m NoHomeDir\n"},
      {"1", "1", "error: NoHomeDir\n"},
  };
  for (const auto& c : cases) {
    Daemon d(Support::parent);
    d.env.erase("HOME");
    d.env.erase("NO_COLOR");
    if (c.no_color) d.env["NO_COLOR"] = c.no_color;
    if (c.force) d.env["CLICOLOR_FORCE"] = c.force;
    d.start();
    EXPECT_EQ(d.program->wait_exit(10s), 1);
    EXPECT_EQ(d.program->stderr_text(), c.want);
    EXPECT_FALSE(fs::exists(d.home.support_dir()));
  }
}

TEST(Startup, FreshHomeListensAndStatusMenuHasFourteenEntries) {
  Daemon d(Support::parent);
  d.start();
  ASSERT_TRUE(wait_for_socket(d.home.daemon_socket(), 10s)) << d.program->stderr_text();
  auto desktop = d.desktop();
  ASSERT_TRUE(desktop.ready(5s));
  auto st = fs::status(d.home.daemon_socket());
  EXPECT_EQ(st.permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

  // The socket listens before the status item is built (start-up's order): wait for its menu.
  std::string menu;
  EXPECT_TRUE(zimbrel::test::eventually(
      [&] { return (menu = desktop.request("menu")).find("\"Quit\"") != std::string::npos; }, 10s));
  const char* titles[] = {"\"zimbrel v",
                          "separator",
                          "\"Enable Hotkeys\"",
                          "\"View Hotkeys\"",
                          "\"View Documentation\"",
                          "separator",
                          "\"Export Config\"",
                          "\"Export Config (.zon)\"",
                          "\"Reload Config File\"",
                          "\"Open Config in Text Editor\"",
                          "separator",
                          "\"Install Stream Deck Plugin\"",
                          "separator",
                          "\"Quit\""};
  std::size_t at = 0;
  for (const char* t : titles) {
    std::size_t found = menu.find(t, at);
    ASSERT_NE(found, std::string::npos) << t << " in order in\n" << menu;
    at = found + 1;
  }
  EXPECT_NE(menu.find("tag=7 state=on enabled=1 alternate=0 key=\"\" mods=0x100000 title=\"Enable Hotkeys\""),
            std::string::npos)
      << menu;

  // The desktop's reply may be lost when the daemon ends first: judge Quit by the exit status.
  desktop.request("pick Quit", 2s);
  EXPECT_EQ(d.program->wait_exit(10s), 0);
  EXPECT_TRUE(is_socket(d.home.daemon_socket())) << "the socket file stays behind";
  std::string err = d.program->stderr_text();
  EXPECT_EQ(err.find("error"), std::string::npos) << err;
  EXPECT_EQ(err.find("failed"), std::string::npos) << err;
}

TEST(Startup, StaleSocketIsReplacedButNeverAFile) {
  {  // a stale socket from a killed run
    Daemon d(Support::parent);
    d.home.make_support_dir();
    leave_stale_socket(d.home.daemon_socket());
    d.start();
    ASSERT_TRUE(wait_for_socket(d.home.daemon_socket(), 10s)) << d.program->stderr_text();
    EXPECT_TRUE(send_line(d.home.daemon_socket(), "LIST", 5s).has_value());
  }
  {  // a regular file is left alone
    Daemon d(Support::parent);
    std::string path = d.home.write_file("Library/Application Support/zimbrel/zimbrel.sock", "keep me");
    d.start();
    ASSERT_TRUE(d.program->wait_stderr("socket listen failed: error.AddressInUse\n", 10s)) << d.program->stderr_text();
    ASSERT_TRUE(d.desktop().ready(5s));
    EXPECT_FALSE(is_socket(path));
    EXPECT_EQ(fs::file_size(path), 7u);
  }
}

// A socket the daemon may not ask (one its user may not connect to, as a daemon run as another
// user leaves it) is kept, and the daemon says why it could not ask it, then runs without one.
TEST(Startup, ASocketThatCannotBeAskedIsKeptAndTheLineNamesWhy) {
  if (auto why = OwnUser::cannot()) GTEST_SKIP() << *why;
  const OwnUser user;
  Daemon d;
  ASSERT_NO_FATAL_FAILURE(leave_stale_socket(d.socket()));
  ASSERT_EQ(::chmod(d.socket().c_str(), 0), 0);
  const ino_t inode = inode_of(d.socket());
  ASSERT_NO_FATAL_FAILURE(user.start(d));
  const std::string line = "socket listen failed: the socket " + d.socket() +
                           " is kept: it cannot be asked whether a daemon listens there: error.AccessDenied\n";
  ASSERT_TRUE(d.program->wait_stderr(line, 10s)) << d.program->stderr_text();
  ASSERT_TRUE(d.desktop().ready(5s));
  EXPECT_EQ(d.program->stderr_text(), line);
  EXPECT_EQ(inode_of(d.socket()), inode);
  EXPECT_FALSE(d.program->wait_exit(0ms).has_value()) << "it runs on without a control socket";
  d.quit();
}

// A socket removed between the daemon's look at the path and its question (another program's,
// here a listener that takes no lock, whose socket is removed as the daemon connects) leaves
// the path free: the daemon listens there, and says nothing of the socket.
TEST(Startup, ASocketGoneBeforeItIsAskedLeavesItsPathFreeForTheDaemon) {
  Daemon d;
  auto bound = unix_socket::bind(d.socket());
  ASSERT_TRUE(bound);
  const UniqueFd listening(*bound);
  ASSERT_EQ(::listen(listening.get(), 16), 0);
  d.env["LD_PRELOAD"] = GONE_AT_CONNECT;
  d.env["ZIMBREL_TEST_GONE_AT_CONNECT"] = d.socket();
  ASSERT_NO_FATAL_FAILURE(d.start_serving());
  EXPECT_EQ(d.request("SCHEMA").substr(0, 1), "{");
  EXPECT_EQ(d.program->stderr_text().find("socket"), std::string::npos) << d.program->stderr_text();
  d.quit();
}

// A socket that answers is another's, lock or no lock: a listener that takes no lock (an older
// build, another program) keeps its socket file, and the daemon ends as a second daemon does.
// One whose queue is full answers too, without keeping start-up waiting.
TEST(Startup, AListenerAtTheSocketPathKeepsItsSocketAndTheDaemonEnds) {
  for (const bool full : {false, true}) {
    SCOPED_TRACE(full ? "its queue full" : "taking connections");
    Daemon d;
    auto bound = unix_socket::bind(d.socket());
    ASSERT_TRUE(bound);
    const UniqueFd listening(*bound);
    ASSERT_EQ(::listen(listening.get(), full ? 0 : 16), 0);
    const ino_t inode = inode_of(d.socket());
    const std::vector<UniqueFd> queued = full ? fill_queue(d.socket()) : std::vector<UniqueFd>{};
    ASSERT_EQ(queued.empty(), !full);
    d.start();
    EXPECT_EQ(d.program->wait_exit(10s), 1);
    EXPECT_EQ(d.program->stderr_text(), "socket listen failed: error.AddressInUse\n");
    EXPECT_EQ(inode_of(d.socket()), inode);
    // Still the listener's: once what waits is taken, a client is taken too.
    ASSERT_EQ(::fcntl(listening.get(), F_SETFL, O_NONBLOCK), 0);
    while (UniqueFd(::accept(listening.get(), nullptr, nullptr))) {
    }
    auto client = unix_socket::connect(d.socket());
    ASSERT_TRUE(client);
    const UniqueFd closed(*client);
    EXPECT_TRUE(UniqueFd(::accept(listening.get(), nullptr, nullptr)));
  }
}

// One daemon per home, whether or not the first has a socket: a second one ends before its key
// tap and its plug-in install, and that line is all it says.
TEST(Startup, ASecondDaemonOnTheSameHomeEndsWithStatusOneAndTheFirstKeepsRunning) {
  struct Case {
    const char* first;
    std::size_t home_length;  // 0: as the test makes it
    bool socket_removed;      // the first's socket file removed once it listens
  };
  const Case cases[] = {
      {"serving on its socket", 0, false},
      {"without a socket: its path too long", 60, false},
      {"whose socket file was removed", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first);
    Daemon first(Support::none);
    if (c.home_length != 0) {
      std::string home = first.home.path() + "/";
      home.append(c.home_length - home.size(), 'h');
      fs::create_directories(home);
      first.env["HOME"] = home;
    }
    first.start();
    ASSERT_TRUE(first.desktop().ready(10s));
    ASSERT_TRUE(first.menu_built()) << first.program->stderr_text();
    const std::string socket = first.env.at("HOME") + "/Library/Application Support/zimbrel/zimbrel.sock";
    if (c.socket_removed) {
      ASSERT_TRUE(fs::remove(socket));
    }
    Daemon second;
    second.share_home_of(first);
    ASSERT_NO_FATAL_FAILURE(second.start());
    EXPECT_EQ(second.program->wait_exit(10s), 1);
    EXPECT_EQ(second.program->stderr_text(), "socket listen failed: error.AddressInUse\n");
    if (c.home_length == 0 && !c.socket_removed) {
      auto reply = send_line(socket, "LIST", 5s);
      ASSERT_TRUE(reply);
      EXPECT_FALSE(reply->empty());
    }
    EXPECT_NE(first.desktop().request("tap").find("enabled=1"), std::string::npos);
    EXPECT_FALSE(first.program->wait_exit(0ms).has_value()) << "the first daemon keeps running";
    first.quit();
  }
}

// A support folder that cannot be locked (here: its owner may not read it) is said, and a daemon
// that answers on the socket there still keeps a second one away, whether that one can lock the
// folder (made readable once the first runs) or not: the first keeps its socket and serves.
TEST(Startup, AFolderThatCannotBeLockedIsSaidAndALiveSocketStillKeepsASecondDaemonAway) {
  if (auto why = OwnUser::cannot()) GTEST_SKIP() << *why;
  const OwnUser user;
  for (const bool second_locks : {false, true}) {
    SCOPED_TRACE(second_locks ? "the second locks the folder" : "neither locks it");
    Daemon first;
    ASSERT_EQ(::chmod(first.home.support_dir().c_str(), 0300), 0);
    ASSERT_NO_FATAL_FAILURE(user.start(first));
    const std::string warning = "warning: the folder " + first.home.support_dir() +
                                " cannot be locked, so a second daemon for this home is kept away only"
                                " while this one answers on its socket: error.AccessDenied\n";
    ASSERT_TRUE(first.program->wait_stderr(warning, 10s)) << first.program->stderr_text();
    ASSERT_TRUE(wait_for_socket(first.socket(), 10s)) << first.program->stderr_text();
    const ino_t inode = inode_of(first.socket());
    if (second_locks) {
      ASSERT_EQ(::chmod(first.home.support_dir().c_str(), 0700), 0);
    }
    Daemon second;
    second.share_home_of(first);
    second.launcher = first.launcher;
    ASSERT_NO_FATAL_FAILURE(second.start());
    EXPECT_EQ(second.program->wait_exit(10s), 1);
    EXPECT_EQ(second.program->stderr_text(),
              (second_locks ? "" : warning) + "socket listen failed: error.AddressInUse\n");
    EXPECT_EQ(inode_of(first.socket()), inode);
    EXPECT_EQ(user.request(first, "LIST").substr(0, 6), "Debug ");
    first.quit();
  }
}

// Standard input, output and error closed by whoever starts the daemon are opened on /dev/null,
// so that no file or socket of the daemon takes their numbers and the log's lines.
TEST(Startup, ClosedStandardDescriptorsAreOpenedOnTheNullDevice) {
  Daemon d;
  d.launcher = {"/bin/sh", "-c", "exec \"$0\" <&- >&- 2>&-"};
  d.start_serving();
  for (int fd = 0; fd <= 2; ++fd) {
    std::error_code ec;
    const auto target = fs::read_symlink("/proc/" + std::to_string(d.program->pid()) + "/fd/" + std::to_string(fd), ec);
    EXPECT_EQ(target.string(), "/dev/null") << fd << " " << ec.message();
  }
  EXPECT_EQ(d.request("LIST").substr(0, 6), "Debug ");
  d.quit();
}

TEST(Startup, ASkippedSocketBlockSaysWhy) {
  // "<HOME>/Library/Application Support/zimbrel/zimbrel.sock" is HOME plus 49 bytes.
  for (std::size_t length : {std::size_t{104}, std::size_t{105}}) {
    Daemon d(Support::none);
    std::string home = d.home.path() + "/";
    home.append(length - 49 - home.size(), 'h');
    fs::create_directories(home);
    d.env["HOME"] = home;
    d.start();
    ASSERT_TRUE(d.desktop().ready(10s));
    std::string socket = home + "/Library/Application Support/zimbrel/zimbrel.sock";
    ASSERT_EQ(socket.size(), length);
    if (length == 104) {
      EXPECT_TRUE(wait_for_socket(socket, 10s));
    } else {
      const std::string why = "warning: no control socket: its path is 105 bytes, longer than 104: " + socket + "\n";
      ASSERT_TRUE(d.program->wait_stderr(why, 10s)) << d.program->stderr_text();
      EXPECT_FALSE(fs::exists(socket));
      EXPECT_EQ(d.program->stderr_text(), why);
    }
  }
  // "Library" is a file: the support folder cannot be made; the daemon keeps running.
  Daemon d(Support::none);
  d.home.write_file("Library", "");
  d.start();
  ASSERT_TRUE(d.desktop().ready(10s));
  const std::string why =
      "warning: no control socket: the folder " + d.home.support_dir() + " cannot be created: error.NotDir\n";
  ASSERT_TRUE(d.program->wait_stderr(why, 10s)) << d.program->stderr_text();
  EXPECT_FALSE(d.program->wait_exit(0ms).has_value());
  EXPECT_EQ(d.program->stderr_text(), why);
}

TEST(Startup, AConfigurationThatIsNoRegularFileGivesTheBuiltInBindings) {
  const char* kinds[] = {"fifo", "device", "folder"};
  for (std::string kind : kinds) {
    Daemon d;
    const std::string path = d.home.support_dir() + "/config.json";
    if (kind == "fifo") {
      ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    }
    if (kind == "device") fs::create_symlink("/dev/zero", path);
    if (kind == "folder") fs::create_directory(path);
    ASSERT_NO_FATAL_FAILURE(d.start_serving()) << kind;
    EXPECT_TRUE(d.request("LIST").starts_with("Debug info about current window\n")) << kind;
    EXPECT_EQ(d.program->stderr_text().find("error"), std::string::npos) << kind;
    d.quit();
  }
}

TEST(Startup, AMachineFixtureOfTheWrongShapeIsOneLineAndStatusThree) {
  struct Case {
    std::string fixture;
    std::string says;  // after "zimbrel-sim: fixture <path>: "
  };
  const Case cases[] = {
      {R"({"resources": 7})", "resources must be a string, not number\n"},
      {R"({"clock": true})", "clock must be a string, not boolean\n"},
      {R"({"apps": {}})", "apps must be an array, not object\n"},
      {R"({"volumes": [{"path": 7}]})", "volumes[0].path must be a string, not number\n"},
      {R"({"apps": [{"bundle_id": 5}]})", "apps[0].bundle_id must be a string, not number\n"},
      {R"({"apps": [{"bundle_id": "a", "windows": [{"children": [{"title": ["x"]}]}]}]})",
       "apps[0].windows[0].children[0].title must be a string, not array\n"},
      {R"({"apps": [{"bundle_id": "a", "popups": {"p": {"items": [{"items": [7]}]}}}]})",
       "apps[0].popups.p.items[0].items[0] must be a string or an object, not number\n"},
      {R"([1])", "not a JSON object\n"},
  };
  for (const auto& c : cases) {
    Daemon d;
    d.use_machine(c.fixture);
    d.start();
    EXPECT_EQ(d.program->wait_exit(10s), 3) << c.fixture;
    const std::string err = d.program->stderr_text();
    const std::string head = "zimbrel-sim: fixture " + d.env.at("ZIMBREL_SIM_DESKTOP") + ": ";
    EXPECT_TRUE(err.starts_with(head + c.says)) << c.fixture << "\n" << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  }
}

TEST(Startup, AFreshHomeListensAtOnce) {
  // A Mac always has "Library/Application Support"; the simulated machine makes it, for an empty
  // HOME under the folder the daemon starts in, where the support folder then is.
  for (const bool empty_home : {false, true}) {
    SCOPED_TRACE(empty_home ? "HOME empty, started in a fresh folder" : "HOME a fresh folder");
    Daemon d(Support::none);
    if (empty_home) {
      d.env["HOME"] = "";
      d.launcher = {"/usr/bin/env", "-C", d.home.path()};
    }
    ASSERT_NO_FATAL_FAILURE(d.start_serving());
    EXPECT_TRUE(is_socket(d.home.daemon_socket()));
    EXPECT_NE(d.request("LIST").find("Toggle Grabber\n"), std::string::npos);
    ASSERT_NO_FATAL_FAILURE(d.quit());
    EXPECT_EQ(d.program->stderr_text().find("warning"), std::string::npos) << d.program->stderr_text();
  }
}

TEST(Startup, NoKeyTapEndsWithStatusZeroAfterListening) {
  struct Case {
    const char* setting;  // in the machine's description, in place of its accessibility
    const char* said;     // the last line
  };
  const Case cases[] = {
      {"\"accessibility\": false", "\nFailed to create Event Tap.  Check accessibility permissions.\n"},
      {"\"accessibility\": true, \"tap_source_fails\": true", "\nFailed to create loop source\n"},
  };
  const std::string granted = "\"accessibility\": true";
  for (const Case& c : cases) {
    Daemon d(Support::parent);
    std::string fixture(zimbrel::sim::default_fixture());
    const auto at = fixture.find(granted);
    ASSERT_NE(at, std::string::npos);
    fixture.replace(at, granted.size(), c.setting);
    d.use_machine(fixture);
    d.start();
    EXPECT_EQ(d.program->wait_exit(10s), 0) << c.setting;
    // The plug-in installer (which runs once the socket listens) reports first; the tap's line ends it.
    std::string err = d.program->stderr_text();
    EXPECT_TRUE(err.ends_with(c.said)) << err;
    EXPECT_TRUE(is_socket(d.home.daemon_socket())) << "the socket was listening before the tap was tried";
  }
}

TEST(Startup, MarkerFileStartsWithHotkeysOff) {
  Daemon d(Support::parent);
  d.home.write_file("Library/Application Support/zimbrel/hotkeys_disabled", "");
  d.start();
  auto desktop = d.desktop();
  ASSERT_TRUE(desktop.ready(10s));
  ASSERT_TRUE(wait_for_socket(d.home.daemon_socket(), 10s));
  // The marker is read after the socket listens (and the plug-in is installed), the menu built
  // last: wait for each.
  std::string tap, menu;
  EXPECT_TRUE(eventually([&] { return (tap = desktop.request("tap")).find("enabled=0") != std::string::npos; }, 10s))
      << tap;
  const std::string off = "tag=7 state=off enabled=1 alternate=0 key=\"\" mods=0x100000 title=\"Enable Hotkeys\"";
  EXPECT_TRUE(eventually([&] { return (menu = desktop.request("menu")).find(off) != std::string::npos; }, 10s)) << menu;
}
