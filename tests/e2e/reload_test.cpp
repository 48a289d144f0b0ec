// Reloads that overlap, on the real daemon: whoever asks for them (the reload key, the status
// menu, the control socket) and however they overlap, once they have ended the bindings in
// force are those of the configuration file as it stood when the last one was asked, and a
// burst of them leaves the command places to other commands.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/daemon.hpp"

namespace zimbrel::test {
namespace {

// The built-in reload key, in every file here, so that Hyper-I reloads whichever is in force.
constexpr std::string_view reload_key =
    R"({"name":"Import Config File","key":"i","modifiers":["hyper"],"command":{"config":"Reload"}})";

// The reload key and `count` bindings named "<prefix> <n>".
std::string bindings(std::string_view prefix, int count) {
  std::string out = "[" + std::string(reload_key);
  for (int i = 1; i <= count; ++i)
    out += R"(,{"name":")" + std::string(prefix) + " " + std::to_string(i) + R"(","command":{"config":"Reload"}})";
  return out + "]";
}

// A file whose reload takes long enough (about a tenth of a second in the optimised build) for
// a second reload to be asked while the first still reads it, and the small file that replaces
// it, with the names "LIST" gives for it.
const std::string large = bindings("Old", 20'000);
const std::string small = bindings("New", 2);
constexpr std::string_view small_list = "Import Config File\nNew 1\nNew 2\n";

// Puts `text` in place as config.json in one step, so that no reload reads half of it.
void put(const Daemon& d, const std::string& text) {
  d.write_config("config.json.next", text);
  const std::string dir = d.home.support_dir();
  std::filesystem::rename(dir + "/config.json.next", dir + "/config.json");
}

// The ways to ask for a reload: each returns once its request has reached the daemon.
void by_socket(const Daemon& d) { ASSERT_EQ(d.request(R"(EXEC {"config":"Reload"})"), "OK\n"); }
void by_key(const Daemon& d) { ASSERT_EQ(d.desktop().request("key i hyper"), "OK down=swallow up=pass\n"); }
void by_menu(const Daemon& d) { ASSERT_TRUE(d.desktop().ok("pick Reload Config File")); }

// `count` reloads from the socket at once, one client each.
void socket_burst(const Daemon& d, int count) {
  std::vector<std::thread> clients;
  for (int i = 0; i < count; ++i) clients.emplace_back([&] { by_socket(d); });
  for (std::thread& c : clients) c.join();
}

// `count` presses of the reload key as fast as fingers drum.
void key_burst(const Daemon& d, int count) {
  std::string line = "keys";
  for (int i = 0; i < count; ++i) line += " i+hyper";
  const std::string reply = d.desktop().request(line);
  if (reply == "OK queued\n") return;  // the main loop is busy (a menu's reload): they come later
  std::size_t handled = 0;
  for (auto at = reply.find("swallow/"); at != std::string::npos; at = reply.find("swallow/", at + 1)) ++handled;
  ASSERT_EQ(handled, std::size_t(count)) << reply;
}

// Every source at once: keys, the socket and the menu.
void all_at_once(const Daemon& d) {
  std::thread keys([&] { key_burst(d, 8); });
  socket_burst(d, 8);
  by_menu(d);
  keys.join();
}

// Waits until every reload asked so far has ended: nothing in the daemon runs any more.
void reloads_ended(const Daemon& d) {
  ASSERT_TRUE(settled(d.program->pid(), 300ms, 120s)) << "the daemon never came to rest";
}

std::size_t lines_of(const std::string& text) { return std::count(text.begin(), text.end(), '\n'); }

TEST(DaemonReload, TheFileAsItStoodAtTheLastReloadAskedIsInForceOnceTheyEnd) {
  using Ask = std::function<void(const Daemon&)>;
  struct Case {
    const char* label;
    Ask first, second;
  };
  const Case cases[] = {
      {"socket, then socket", by_socket, by_socket},
      {"key, then key", by_key, by_key},
      // The menu's reload runs on the main loop, beside one on a command thread.
      {"socket, then menu", by_socket, by_menu},
      {"menu, then socket", by_menu, by_socket},
      {"key, then menu", by_key, by_menu},
      {"every source at once, then again", all_at_once, all_at_once},
  };
  constexpr int trials = 2;
  Daemon d;
  d.write_config("config.json", small);
  ASSERT_NO_FATAL_FAILURE(d.start_serving());
  for (const Case& c : cases) {
    for (int trial = 1; trial <= trials; ++trial) {
      SCOPED_TRACE(std::string(c.label) + ", trial " + std::to_string(trial));
      put(d, large);
      ASSERT_NO_FATAL_FAILURE(c.first(d));
      std::this_thread::sleep_for(1ms);  // the first has begun reading the large file
      put(d, small);
      ASSERT_NO_FATAL_FAILURE(c.second(d));
      ASSERT_NO_FATAL_FAILURE(reloads_ended(d));
      const std::string list = d.request("LIST");
      EXPECT_TRUE(list == small_list) << "LIST gives " << lines_of(list) << " names";
    }
  }
  EXPECT_EQ(d.program->stderr_text().find("error"), std::string::npos) << d.program->stderr_text();
  d.quit();
}

// The reloads of a burst hold at most two command places, and only for about one reload each:
// neither other commands nor the burst's own reloads are refused, and a command sent right after
// the burst's requests were taken runs. (Each reload reading on its own took a place each until
// the bound was reached: the socket's refused their own surplus, the keys' every command after.)
TEST(DaemonReload, ABurstOfReloadsLeavesTheCommandPlacesToOthers) {
  struct Case {
    const char* label;
    std::function<void(const Daemon&)> burst;
  };
  const Case cases[] = {
      {"128 reloads from the socket", [](const Daemon& d) { socket_burst(d, 128); }},
      {"64 presses of the reload key", [](const Daemon& d) { key_burst(d, 64); }},
  };
  Daemon d;
  d.write_config("config.json", large);
  ASSERT_NO_FATAL_FAILURE(d.start_serving());
  Desktop desk = d.desktop();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::size_t said = d.program->stderr_text().size();
    const std::uint64_t since = desk.last_seq();
    ASSERT_NO_FATAL_FAILURE(c.burst(d));
    for (int i = 1; i <= 4; ++i) {
      const std::string text = "during the burst " + std::to_string(i);
      EXPECT_EQ(d.request(R"(EXEC {"macos":{"command":"applescript","app":"None","text":")" + text + "\"}}"), "OK\n");
      EXPECT_TRUE(desk.wait("applescript " + text, 30s, since)) << text;
    }
    ASSERT_NO_FATAL_FAILURE(reloads_ended(d));
    const std::string err = d.program->stderr_text().substr(said);
    const std::size_t refused = err.find("TooManyCommands");
    EXPECT_EQ(refused, std::string::npos) << err.substr(err.rfind('\n', refused) + 1, 120);
  }
  d.quit();
}

}  // namespace
}  // namespace zimbrel::test
