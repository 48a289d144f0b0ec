// The control socket of the real daemon, on the simulated desktop: request lines and their
// replies, the bindings they see, the commands they start, and who is served.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/unix_socket.hpp"
#include "config/builtin.hpp"
#include "config/json.hpp"
#include "config/schema.hpp"
#include "support/daemon.hpp"
#include "support/files.hpp"
#include "support/sanitizer.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace zimbrel;
using zimbrel::test::count_of;
using zimbrel::test::cpu_ticks;
using zimbrel::test::Desktop;
using zimbrel::test::eventually;
using zimbrel::test::long_named_bindings;
using zimbrel::test::Program;
using zimbrel::test::read_file;
using zimbrel::test::resident_mib;
using zimbrel::test::TempHome;

namespace {

using clock_type = std::chrono::steady_clock;

// What one connection got back.
struct Exchange {
  bool connected = false;
  bool ended = false;  // the daemon closed the connection within the bound
  std::string reply;
};

int connect_to(const std::string& path) { return zimbrel::base::unix_socket::connect(path).value_or(-1); }

// Reads until the daemon closes the connection or the bound passes.
void read_to_end(int fd, Exchange& out, std::chrono::milliseconds bound) {
  auto deadline = clock_type::now() + bound;
  char chunk[4096];
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock_type::now()).count();
    if (left <= 0) return;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) {  // a reset (unread request bytes at the daemon's close) ends it too
      out.ended = true;
      return;
    }
    out.reply.append(chunk, static_cast<std::size_t>(n));
  }
}

// Sends the bytes exactly as given; `end_sending` then shuts the client's sending side.
Exchange converse(const std::string& path, std::string_view bytes, bool end_sending = false,
                  std::chrono::milliseconds bound = 5s) {
  Exchange out;
  int fd = connect_to(path);
  if (fd < 0) return out;
  out.connected = true;
  std::string_view left = bytes;
  while (!left.empty()) {
    ssize_t n = ::send(fd, left.data(), left.size(), MSG_NOSIGNAL);
    if (n <= 0) break;
    left.remove_prefix(static_cast<std::size_t>(n));
  }
  if (end_sending) ::shutdown(fd, SHUT_WR);
  read_to_end(fd, out, bound);
  ::close(fd);
  return out;
}

std::string request(const std::string& path, std::string_view line) {
  Exchange e = converse(path, std::string(line) + "\n");
  EXPECT_TRUE(e.ended) << line;
  return e.reply;
}

// The names "LIST" gives for a table.
std::string names_of(std::span<const hotkeys::Hotkey> table) {
  std::string out;
  for (const auto& b : table) {
    if (b.name && b.command) out += *b.name + "\n";
  }
  return out;
}

// Share of one processor the process uses over about a second from now.
double busy_over_a_second(pid_t pid) {
  const long ticks = cpu_ticks(pid);
  const auto since = clock_type::now();
  std::this_thread::sleep_for(1s);
  return double(cpu_ticks(pid) - ticks) / double(::sysconf(_SC_CLK_TCK)) /
         std::chrono::duration<double>(clock_type::now() - since).count();
}

// A client that has asked for something and reads its reply at its own pace.
struct Reader {
  int fd = -1;
  std::string got;
  bool ended = false;
  // Takes what has arrived, at most `most` bytes, without waiting.
  void take(std::size_t most = std::size_t(-1)) {
    char chunk[16384];
    while (!ended && most > 0) {
      const ssize_t n = ::recv(fd, chunk, std::min(sizeof chunk, most), MSG_DONTWAIT);
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
      if (n <= 0) {  // a reset (unread request bytes at the daemon's close) ends it too
        ended = true;
        return;
      }
      got.append(chunk, std::size_t(n));
      most -= std::size_t(n);
    }
  }
  bool has_bytes() const {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0;
  }
  // Whether the daemon has closed the connection, whatever is still to read.
  bool hung_up() const {
    pollfd p{fd, POLLRDHUP, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLRDHUP)) != 0;
  }
};

Reader ask(const std::string& path, std::string_view line) {
  Reader r;
  r.fd = connect_to(path);
  EXPECT_GE(r.fd, 0);
  if (r.fd >= 0) {
    EXPECT_EQ(::send(r.fd, line.data(), line.size(), MSG_NOSIGNAL), ssize_t(line.size()));
  }
  return r;
}

// Whether the daemon has closed the connection (without a reply) by now.
bool closed_now(int fd) {
  char byte;
  return ::recv(fd, &byte, 1, MSG_DONTWAIT) == 0;
}

class SocketDaemon : public ::testing::Test {
 protected:
  // Starts the daemon; `config_json` is written first as the support folder's "config.json".
  void start(std::optional<std::string_view> config_json = std::nullopt) {
    if (config_json) write_config(*config_json);
    ASSERT_NO_FATAL_FAILURE(d.start_serving());
    daemon = d.program.get();
    desktop.emplace(d.desktop());
  }
  void TearDown() override {
    // A sanitizer build of the daemon reports on its standard error.
    if (daemon) {
      EXPECT_EQ(daemon->stderr_text().find("Sanitizer"), std::string::npos) << daemon->stderr_text();
    }
  }
  void write_config(std::string_view text) const { d.write_config("config.json", text); }
  fs::path support() const { return d.home.support_dir(); }
  std::string socket() const { return d.socket(); }

  test::Daemon d;
  TempHome& home = d.home;
  test::Env& env = d.env;
  Program* daemon = nullptr;
  std::optional<Desktop> desktop;
};

struct LineCase {
  std::string bytes;
  bool end_sending;
  std::optional<std::string> reply;  // nothing: closed without a reply
};

TEST_F(SocketDaemon, RequestLinesGetExactlyTheirReplies) {
  start();
  const std::string list = names_of(config::builtin_bindings());
  const LineCase cases[] = {
      {"LIST\n", false, list},
      {"LIST\r\n", false, list},
      {"  LIST \r\n", false, list},
      {"LIST", true, list},  // no newline, then the client ends its sending side
      {"list\n", false, "ERR bad request\n"},
      {"\tLIST\n", false, "ERR bad request\n"},
      {"\n", false, "ERR bad request\n"},
      {"\r\n", false, "ERR bad request\n"},
      {"", true, std::nullopt},
      {"RUN\n", false, "ERR bad request\n"},
      {"RUN    \n", false, "ERR bad request\n"},
      {"RUN  Launch Sorvane\n", false, "ERR unknown\n"},
      {"RUN No Such Binding\n", false, "ERR unknown\n"},
      {"RUN launch sorvane\n", false, "ERR unknown\n"},
      {"EXEC\n", false, "ERR bad request\n"},
      {"EXEC   \n", false, "ERR bad request\n"},
      {"EXEC {}\n", false, "ERR parse\n"},
      {"EXEC []\n", false, "ERR parse\n"},
      {"EXEC 42\n", false, "ERR parse\n"},
      {"EXEC {\"config\":\"Reload\"} {\"config\":\"Reload\"}\n", false, "ERR parse\n"},
      {"EXEC {\"config\":\"Reload\"} x\n", false, "ERR parse\n"},
      // A member the command does not know is passed over however deep it nests.
      {"EXEC {\"ucs\":{\"zz\":[[[1]]]}}\n", false, "OK\n"},
      {"EXEC {\"ucs\":{\"zz\":" + std::string(1500, '[') + std::string(1500, ']') + "}}\n", false, "OK\n"},
      {"EXEC {\"ucs\":{\"zz\":" + std::string(1500, '[') + std::string(1499, ']') + "}}\n", false, "ERR parse\n"},
      {"EXECUTE\n", false, "ERR bad request\n"},
      {"SCHEMA please\n", false, "ERR bad request\n"},
      {std::string(4095, 'A') + "\n", false, "ERR bad request\n"},
      {std::string(4096, 'A') + "\n", false, std::nullopt},
      {"LIST\nSCHEMA\n", false, list},
  };
  for (const LineCase& c : cases) {
    std::string shown = c.bytes.size() > 40 ? std::to_string(c.bytes.size()) + " bytes" : c.bytes;
    Exchange e = converse(socket(), c.bytes, c.end_sending);
    ASSERT_TRUE(e.connected) << shown;
    EXPECT_TRUE(e.ended) << shown;
    if (c.reply) {
      EXPECT_EQ(e.reply, *c.reply) << shown;
    } else {
      EXPECT_EQ(e.reply, "") << shown;
    }
  }
  // A connection closed without sending anything gets nothing, and the next one is served.
  int fd = connect_to(socket());
  ASSERT_GE(fd, 0);
  ::close(fd);
  EXPECT_EQ(request(socket(), "LIST"), list);
}

TEST_F(SocketDaemon, ListGivesTheBuiltInNamesAndSchemaTheSchema) {
  start();
  std::string list = request(socket(), "LIST");
  EXPECT_EQ(list, names_of(config::builtin_bindings()));
  EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 72);
  EXPECT_TRUE(list.starts_with(*config::builtin_bindings()[0].name + "\n"));

  std::string schema = request(socket(), "SCHEMA");
  EXPECT_EQ(schema, std::string(config::schema()) + "\n");
  EXPECT_GT(schema.size(), 4096u);  // it passed the write buffer in pieces
}

TEST_F(SocketDaemon, AnEmptyRegistryListsNothingAndKnowsNoName) {
  start("[]");
  Exchange e = converse(socket(), "LIST\n");
  EXPECT_TRUE(e.ended);
  EXPECT_EQ(e.reply, "");
  EXPECT_EQ(request(socket(), "RUN Launch Sorvane"), "ERR unknown\n");
}

TEST_F(SocketDaemon, RunOfAMultiTapBindingWithoutCommandRunsNothing) {
  // "Marker" is drummed after "Taps" is asked for, and its item waits for the gap after the
  // tap. A tap recorded for "Taps" would either run its only item at once, ahead of the
  // marker's, or be taken over by the marker's tap and counted, choosing its second item.
  start(R"([{"name":"Taps","multitap":{"items":[
              {"name":"one","command":{"macos":{"command":"applescript","app":"None","text":"tapped"}}}]}},
            {"name":"Marker","key":"m","modifiers":["ctrl"],"multitap":{"items":[
              {"name":"first","command":{"macos":{"command":"applescript","app":"None","text":"marker first"}}},
              {"name":"second","command":{"macos":{"command":"applescript","app":"None","text":"marker second"}}}]}}])");
  std::uint64_t since = desktop->last_seq();
  EXPECT_EQ(request(socket(), "RUN Taps"), "OK\n");
  ASSERT_EQ(desktop->request("key m ctrl"), "OK down=swallow up=pass\n");
  auto marker = desktop->wait("applescript marker", 5s, since);
  ASSERT_TRUE(marker) << daemon->stderr_text();
  EXPECT_NE(marker->find("applescript marker first"), std::string::npos) << *marker;
  for (const std::string& line : desktop->events(since)) EXPECT_EQ(line.find("tapped"), std::string::npos) << line;
  EXPECT_EQ(daemon->stderr_text().find("Taps"), std::string::npos);
}

TEST_F(SocketDaemon, ReloadThroughExecChangesWhatListReturns) {
  start(R"([{"name":"One","command":{"config":"Reload"}}])");
  EXPECT_EQ(request(socket(), "LIST"), "One\n");

  write_config(R"([{"name":"Two","command":{"config":"Reload"}},{"name":"Three","command":{"config":"Reload"}},
                   {"name":"Nameless command missing"}])");
  EXPECT_EQ(request(socket(), R"(EXEC {"config":"Reload"})"), "OK\n");
  EXPECT_TRUE(eventually([&] { return request(socket(), "LIST") == "Two\nThree\n"; }, 5s, 20ms));

  // That a deleted file keeps the bindings in force is shown where the reload can be waited for
  // (Interpreter.ReloadFollowsTheFileAndAlwaysSucceeds): here no moment proves it has run.

  // A file that fails to load falls back to the built-in bindings.
  write_config(R"([{"name":"Two","unknown":1}])");
  EXPECT_EQ(request(socket(), R"(EXEC {"config":"Reload"})"), "OK\n");
  const std::string builtin = names_of(config::builtin_bindings());
  EXPECT_TRUE(eventually([&] { return request(socket(), "LIST") == builtin; }, 5s, 20ms));
}

TEST_F(SocketDaemon, ExportJsonWritesTheConfigurationThenTheDefaultFile) {
  start();
  const std::string expected = config::json::write_hotkeys(config::builtin_bindings());
  EXPECT_EQ(request(socket(), R"(EXEC {"config":"ExportJson"})"), "OK\n");
  ASSERT_TRUE(eventually(
      [&] { return fs::exists(support() / "config.json") && read_file(support() / "config.json") == expected; }, 5s,
      20ms));
  EXPECT_FALSE(fs::exists(support() / "config_default.json"));

  EXPECT_EQ(request(socket(), R"(EXEC {"config":"ExportJson"})"), "OK\n");
  EXPECT_TRUE(eventually(
      [&] {
        return fs::exists(support() / "config_default.json") &&
               read_file(support() / "config_default.json") == expected;
      },
      5s, 20ms));
  EXPECT_EQ(read_file(support() / "config.json"), expected);
}

TEST_F(SocketDaemon, TwoExportsAtOnceLeaveOneConfigurationAndTheOtherNotationsDefaultFile) {
  start();
  const std::string json = config::json::write_hotkeys(config::builtin_bindings());
  const char* exports[] = {R"(EXEC {"config":"ExportJson"})", R"(EXEC {"config":"Export"})"};
  const char* names[] = {"config.json", "config.zon", "config_default.json", "config_default.zon"};
  auto present = [&] {
    std::vector<std::string> out;
    for (const char* n : names) {
      if (fs::exists(support() / n)) out.emplace_back(n);
    }
    return out;
  };
  for (int round = 0; round < 10; ++round) {
    for (const char* n : names) fs::remove(support() / n);
    // Both connections are made first, so the two lines leave a moment apart.
    int fds[2];
    for (int i = 0; i < 2; ++i) {
      fds[i] = connect_to(socket());
      ASSERT_GE(fds[i], 0);
    }
    for (int i = 0; i < 2; ++i) {
      const std::string line = std::string(exports[(i + round) % 2]) + "\n";
      ASSERT_EQ(::send(fds[i], line.data(), line.size(), MSG_NOSIGNAL), static_cast<ssize_t>(line.size()));
    }
    for (int fd : fds) {
      Exchange e;
      read_to_end(fd, e, 5s);
      ::close(fd);
      EXPECT_EQ(e.reply, "OK\n") << "round " << round;
    }
    // Both exports have written when two of the four names are there.
    ASSERT_TRUE(eventually([&] { return present().size() >= 2; }, 5s, 5ms)) << "round " << round;
    const std::vector<std::string> got = present();
    const bool json_first = fs::exists(support() / "config.json");
    const std::vector<std::string> want = json_first ? std::vector<std::string>{"config.json", "config_default.zon"}
                                                     : std::vector<std::string>{"config.zon", "config_default.json"};
    ASSERT_EQ(got, want) << "round " << round;
    EXPECT_EQ(read_file(support() / (json_first ? "config.json" : "config_default.json")), json) << "round " << round;
  }
}

TEST_F(SocketDaemon, CommandsShowTheirEffectsInTheDesktopJournal) {
  start();
  // A built-in binding that launches an application.
  std::uint64_t since = desktop->last_seq();
  EXPECT_EQ(request(socket(), "RUN Launch Sorvane"), "OK\n");
  auto launched = desktop->wait("Sorvane", 5s, since);
  ASSERT_TRUE(launched);
  EXPECT_TRUE(launched->find("app.open /Applications/Sorvane.app") != std::string::npos ||
              launched->find("app.activate com.tamberlin.sorvane") != std::string::npos)
      << *launched;

  // A key press posted to Pro Tools' process, with its flags.
  since = desktop->last_seq();
  EXPECT_EQ(request(socket(),
                    R"(EXEC {"macos":{"command":"keypress","app":"Protools","key":"s","modifiers":["cmd","shift"]}})"),
            "OK\n");
  auto down = desktop->wait("code=1 flags=0x120000 down", 5s, since);
  ASSERT_TRUE(down);
  EXPECT_NE(down->find("key.post pid="), std::string::npos) << *down;

  // AppleScript runs when some application is named, even None (that it does not run without
  // one is shown where the command can be waited for: Interpreter.ActionsThatNeedAnApplication...).
  since = desktop->last_seq();
  EXPECT_EQ(
      request(socket(), R"(EXEC {"macos":{"command":"applescript","app":"None","text":"say \"with\"","extra":[1]}})"),
      "OK\n");
  ASSERT_TRUE(desktop->wait("applescript say \"with\"", 5s, since));
}

TEST_F(SocketDaemon, WorkersReportCommandErrorsWithTheirPrefix) {
  // No scripting service listens here (the port is locked for this test), so a Pro Tools
  // command that asks it for the session fails.
  start(R"([{"name":"Version Up","command":{"protools":{"version_up":{"tag":null}}}}])");
  EXPECT_EQ(request(socket(), R"(EXEC {"protools":{"version_up":{"tag":null}}})"), "OK\n");
  EXPECT_TRUE(daemon->wait_stderr("socket exec failed: error.", 10s)) << daemon->stderr_text();
  EXPECT_EQ(request(socket(), "RUN Version Up"), "OK\n");
  EXPECT_TRUE(daemon->wait_stderr("socket cmd failed: error.", 10s)) << daemon->stderr_text();
}

TEST_F(SocketDaemon, APeerOfAnotherUserGetsNoReply) {
  start();
  struct stat st {};
  ASSERT_EQ(::stat(socket().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  if (::geteuid() != 0) GTEST_SKIP() << "running a client under another user id needs root";

  // Open the way to the socket for everybody, so only the daemon's own check stands.
  ASSERT_EQ(::chmod(socket().c_str(), 0666), 0);
  for (fs::path p = home.support_dir(); p.string().size() >= home.path().size(); p = p.parent_path()) {
    ::chmod(p.c_str(), 0755);
  }
  auto run_client = [&](const std::string& as_user) {
    std::string out_path = home.path() + "/client.out";
    std::string cmd = as_user + " " SOCKET_CLIENT " '" + socket() + "' 'LIST' > '" + out_path + "' 2>&1";
    int status = std::system(cmd.c_str());
    return std::pair{WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(out_path)};
  };
  auto [stranger, stranger_out] = run_client("setpriv --reuid=65534 --regid=65534 --clear-groups");
  EXPECT_EQ(stranger, 2) << stranger_out;  // connected, closed without a reply
  EXPECT_EQ(stranger_out, "");
  auto [owner, owner_out] = run_client("");
  EXPECT_EQ(owner, 0);
  EXPECT_EQ(owner_out, names_of(config::builtin_bindings()));
}

TEST_F(SocketDaemon, ListIsAnsweredBehindSixSilentClientsThatAreDroppedAfterTheirBound) {
  start();
  std::vector<int> silent;
  for (int i = 0; i < 6; ++i) {
    silent.push_back(connect_to(socket()));
    ASSERT_GE(silent.back(), 0);
    if (i % 2 == 0) {
      ASSERT_EQ(::send(silent.back(), "LI", 2, MSG_NOSIGNAL), 2);  // never finishes its line
    }
  }
  Exchange next = converse(socket(), "LIST\n", false, 30s);
  EXPECT_TRUE(next.ended);
  EXPECT_EQ(next.reply, names_of(config::builtin_bindings()));
  // Answered while every silent client is still connected: none has been closed yet.
  for (int fd : silent) {
    char byte;
    EXPECT_EQ(::recv(fd, &byte, 1, MSG_DONTWAIT), -1);
    EXPECT_EQ(errno, EAGAIN);
  }
  // Each is closed without a reply once its bound has passed.
  for (int fd : silent) {
    Exchange dropped;
    read_to_end(fd, dropped, 20s);
    ::close(fd);
    EXPECT_TRUE(dropped.ended);
    EXPECT_EQ(dropped.reply, "");
  }
}

TEST_F(SocketDaemon, ClientsStillSendingTheirLineHoldNoThreadAndPastTheBoundTheOldestIsClosed) {
  start();
  const long threads_before = test::thread_count(daemon->pid());
  ASSERT_GT(threads_before, 0);
  constexpr int waiting_bound = 256, clients = 300;
  std::vector<int> silent;
  for (int i = 0; i < clients; ++i) {
    silent.push_back(connect_to(socket()));
    ASSERT_GE(silent.back(), 0) << i;
    if (i % 3 == 0) {
      ASSERT_EQ(::send(silent.back(), "LI", 2, MSG_NOSIGNAL), 2);  // never finishes its line
    }
  }
  // Answered after all of them were accepted (in the order they came).
  EXPECT_EQ(request(socket(), "LIST"), names_of(config::builtin_bindings()));
  EXPECT_LE(test::thread_count(daemon->pid()), threads_before + 4);
  // The first ones made room for the last at once, long before their own bound; the request
  // above may have waited for its line too, and closed one more.
  const int evicted = clients - waiting_bound;
  for (int i = 0; i < clients; ++i) {
    if (i < evicted) {
      EXPECT_TRUE(closed_now(silent[i])) << i;
    } else if (i > evicted) {
      EXPECT_FALSE(closed_now(silent[i])) << i;
    }
  }
  for (int fd : silent) ::close(fd);
  EXPECT_EQ(request(socket(), "LIST"), names_of(config::builtin_bindings()));
}

TEST_F(SocketDaemon, AcceptingWithoutDescriptorsPausesWarnsOnceAndServesAgainWhenSomeAreFree) {
  // The daemon with few descriptors, which its own waiting clients use up.
  auto started = Program::start("/usr/bin/prlimit", env, {"--nofile=32:32", ZIMBREL_BINARY});
  ASSERT_TRUE(started) << started.error();
  d.program = std::move(*started);
  daemon = d.program.get();
  ASSERT_TRUE(d.desktop().ready(10s)) << daemon->stderr_text();
  ASSERT_TRUE(test::wait_for_socket(socket(), 10s)) << daemon->stderr_text();

  std::vector<int> silent;
  for (int i = 0; i < 40; ++i) {
    silent.push_back(connect_to(socket()));
    ASSERT_GE(silent.back(), 0) << i;
  }
  const std::string warning = "warning: socket accept failed: error.ProcessFdQuotaExceeded\n";
  ASSERT_TRUE(daemon->wait_stderr(warning, 10s)) << daemon->stderr_text();
  // The failure goes on: accepting waits rather than trying again at once, and the episode is
  // reported once.
  EXPECT_LT(busy_over_a_second(daemon->pid()), 0.25) << "share of one processor";
  EXPECT_EQ(count_of(daemon->stderr_text(), warning), 1u) << daemon->stderr_text();

  for (int fd : silent) ::close(fd);
  EXPECT_EQ(request(socket(), "LIST"), names_of(config::builtin_bindings()));
  d.quit();
}

TEST_F(SocketDaemon, SlowReadersHoldNoThreadAndGetTheirWholeReplyWhenTheyReadInTime) {
  start(long_named_bindings());
  const std::string list = request(socket(), "LIST");
  ASSERT_GT(list.size(), 900'000u);
  const long threads_before = test::thread_count(daemon->pid());
  ASSERT_GT(threads_before, 0);
  // Each asks and reads nothing for now: the daemon has sent what the connection holds.
  std::vector<Reader> readers;
  for (int i = 0; i < 64; ++i) readers.push_back(ask(socket(), "LIST\n"));
  ASSERT_TRUE(eventually(
      [&] { return std::all_of(readers.begin(), readers.end(), [](const Reader& r) { return r.has_bytes(); }); }, 5s,
      10ms));
  EXPECT_LE(test::thread_count(daemon->pid()), threads_before + 4);
  // Then they read, well within their time, and each gets all of it.
  (void)eventually(
      [&] {
        for (Reader& r : readers) r.take();
        return std::all_of(readers.begin(), readers.end(), [](const Reader& r) { return r.ended; });
      },
      10s, 1ms);
  for (Reader& r : readers) {
    EXPECT_TRUE(r.ended);
    EXPECT_EQ(r.got.size(), list.size());
    EXPECT_TRUE(r.got == list);  // not printed: a megabyte
    ::close(r.fd);
  }
  EXPECT_EQ(request(socket(), "LIST"), list);
}

TEST_F(SocketDaemon, AReplyTakenAtPaceIsSentWholeAndOneStalledOrBelowThePaceIsCut) {
  start(long_named_bindings());
  const std::string list = request(socket(), "LIST");
  ASSERT_GT(list.size(), 900'000u);
  // Each takes what has come, up to its own pace on average: the first reads for longer than a
  // whole-reply bound of 5 seconds would allow, above 64 KiB a second; the second keeps taking,
  // but below that pace; the third takes nothing.
  struct Paced {
    const char* what;
    double bytes_per_second;
    Reader reader;
    std::optional<double> closed_at;  // seconds from the request to the daemon's close
  };
  Paced clients[] = {{"steady, 90 KB/s", 90'000, {}}, {"slow, 45 KB/s", 45'000, {}}, {"stalled", 0, {}}};
  for (Paced& c : clients) c.reader = ask(socket(), "LIST\n");
  const auto asked = clock_type::now();
  auto done = [&] {
    return std::all_of(std::begin(clients), std::end(clients), [](auto& c) { return !!c.closed_at; });
  };
  while (!done() && clock_type::now() - asked < 30s) {
    const double now = std::chrono::duration<double>(clock_type::now() - asked).count();
    for (Paced& c : clients) {
      if (c.closed_at) continue;
      const double due = c.bytes_per_second * now - double(c.reader.got.size());
      if (due > 0) c.reader.take(std::size_t(due));
      if (c.reader.ended || c.reader.hung_up()) c.closed_at = now;
    }
    std::this_thread::sleep_for(20ms);
  }
  for (Paced& c : clients) {
    SCOPED_TRACE(c.what);
    c.reader.take();  // what was sent before the close is there to read, then the end
    EXPECT_TRUE(c.reader.ended);
    ASSERT_TRUE(c.closed_at);
    EXPECT_TRUE(list.starts_with(c.reader.got));
    ::close(c.reader.fd);
  }
  auto& [steady, slow, stalled] = clients;
  EXPECT_EQ(steady.reader.got.size(), list.size());
  EXPECT_GT(*steady.closed_at, 6.0);  // past what a whole-reply bound of 5 seconds would allow
  // The one that takes nothing goes 5 seconds after its reply began. The slow one never stops
  // taking, and was sent more as it took it, but goes once its reply is 5 seconds old and what it
  // was sent falls below the pace (some 6 seconds in, as it is sent a buffer's worth at a time).
  EXPECT_LT(stalled.reader.got.size(), list.size());
  EXPECT_GE(*stalled.closed_at, 4.5);
  EXPECT_LT(*stalled.closed_at, 8.0);
  EXPECT_LT(slow.reader.got.size(), list.size());
  EXPECT_GE(*slow.closed_at, 4.5);
  EXPECT_GT(slow.reader.got.size(), stalled.reader.got.size());
  EXPECT_EQ(request(socket(), "LIST"), list);
}

TEST_F(SocketDaemon, AFullRoomClosesAConnectionStillSendingItsLineBeforeAReplyUnderWay) {
  start(long_named_bindings());
  const std::string list = request(socket(), "LIST");
  Reader reader = ask(socket(), "LIST\n");  // takes nothing for now: the reply waits in the room
  ASSERT_TRUE(eventually([&] { return reader.has_bytes(); }, 5s, 5ms));
  constexpr int waiting_bound = 256;
  std::vector<int> silent;
  for (int i = 0; i < waiting_bound; ++i) {
    silent.push_back(connect_to(socket()));
    ASSERT_GE(silent.back(), 0) << i;
  }
  // Answered once every silent one was accepted (in the order they came). The first made room
  // for the last; the request may have waited for its line too, and closed the second.
  EXPECT_EQ(request(socket(), "SCHEMA"), std::string(config::schema()) + "\n");
  EXPECT_FALSE(reader.hung_up());
  EXPECT_TRUE(closed_now(silent[0]));
  for (int i = 2; i < waiting_bound; ++i) EXPECT_FALSE(closed_now(silent[i])) << i;
  ASSERT_TRUE(eventually(
      [&] {
        reader.take();
        return reader.ended;
      },
      10s, 1ms));
  EXPECT_EQ(reader.got.size(), list.size());
  EXPECT_TRUE(reader.got == list);
  ::close(reader.fd);
  for (int fd : silent) ::close(fd);
}

TEST_F(SocketDaemon, ClientsThatNeverReadALargeListShareOneCopyAndSchemaIsAnsweredMeanwhile) {
  start(long_named_bindings(1000));
  const double idle = resident_mib(daemon->pid());
  constexpr int clients = 200;
  std::vector<Reader> readers;
  for (int i = 0; i < clients; ++i) readers.push_back(ask(socket(), "LIST\n"));
  const auto asked = clock_type::now();
  const Exchange schema = converse(socket(), "SCHEMA\n", false, 30s);
  const double schema_took = std::chrono::duration<double>(clock_type::now() - asked).count();
  EXPECT_TRUE(schema.ended);
  EXPECT_EQ(schema.reply, std::string(config::schema()) + "\n");
  EXPECT_LT(schema_took, test::sanitizer_allocator ? 2.0 : 0.5);
  // Every reply has begun: the daemon holds the rest of each.
  ASSERT_TRUE(eventually(
      [&] { return std::all_of(readers.begin(), readers.end(), [](const Reader& r) { return r.has_bytes(); }); }, 10s,
      10ms));
  const double grown = resident_mib(daemon->pid()) - idle;
  if (!test::sanitizer_allocator) {
    EXPECT_LT(grown, 48.0) << "MiB over " << idle << " MiB idle";
  }
  for (Reader& r : readers) EXPECT_FALSE(r.hung_up());
  // The shared copy is the whole list.
  Reader& first = readers.front();
  ASSERT_TRUE(eventually(
      [&] {
        first.take();
        return first.ended;
      },
      10s, 1ms));
  EXPECT_GT(first.got.size(), 3'000'000u);
  EXPECT_TRUE(first.got == request(socket(), "LIST"));
  for (Reader& r : readers) ::close(r.fd);
}

TEST_F(SocketDaemon, PollingThatFailsPausesWarnsOnceAndServesAgainWhenItWorks) {
  start();
  // Ten clients wait for their line; then the daemon may hold fewer descriptors than it polls,
  // which the system refuses at every poll.
  std::vector<int> silent;
  for (int i = 0; i < 10; ++i) {
    silent.push_back(connect_to(socket()));
    ASSERT_GE(silent.back(), 0);
  }
  EXPECT_EQ(request(socket(), "LIST"), names_of(config::builtin_bindings()));  // all accepted by now
  rlimit before{};
  ASSERT_EQ(::prlimit(daemon->pid(), RLIMIT_NOFILE, nullptr, &before), 0);
  rlimit few = before;
  few.rlim_cur = 4;
  ASSERT_EQ(::prlimit(daemon->pid(), RLIMIT_NOFILE, &few, nullptr), 0);
  ASSERT_EQ(::send(silent[0], "L", 1, MSG_NOSIGNAL), 1);  // wakes the loop, which polls again
  const std::string warning = "warning: socket poll failed: error.InvalidArgument\n";
  const bool warned = daemon->wait_stderr(warning, 5s);
  const double busy = warned ? busy_over_a_second(daemon->pid()) : 1;
  ASSERT_EQ(::prlimit(daemon->pid(), RLIMIT_NOFILE, &before, nullptr), 0);
  EXPECT_TRUE(warned) << daemon->stderr_text();
  EXPECT_LT(busy, 0.25) << "share of one processor";
  EXPECT_EQ(request(socket(), "LIST"), names_of(config::builtin_bindings()));
  EXPECT_EQ(count_of(daemon->stderr_text(), warning), 1u) << daemon->stderr_text();
  for (int fd : silent) ::close(fd);
}

}  // namespace
