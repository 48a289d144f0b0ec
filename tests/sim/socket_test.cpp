// The desktop's control socket and its client, over a real Unix socket.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

#include "base/unix_socket.hpp"
#include "desktop_helpers.hpp"
#include "sim/control_socket.hpp"
#include "sim/install.hpp"
#include "sim/journal.hpp"
#include "support/support.hpp"

namespace zimbrel::sim::testing {
namespace {

using namespace std::chrono_literals;
using test::Desktop;

// Runs a desktop, its control socket and a client under one temporary home, with the desktop's run
// loop on its own thread for the life of the test.
struct Served {
  // Members are built in declaration order, so home exists before its path names the socket, and
  // the socket is constructed before the client.
  Served() : d(machine()), socket(*d, home.path() + "/desktop.sock"), client(home.path() + "/desktop.sock") {
    loop = std::thread([this] { d->shell().run(); });
    // EXPECT rather than ASSERT, since a constructor cannot return from the test. ready waits up
    // to 5 s for the socket to answer, which needs the loop started above.
    EXPECT_TRUE(client.ready(5s));
  }
  ~Served() {
    // Terminate is posted so it runs on the loop thread. The join comes before the members are
    // destroyed, because the loop still uses d.
    d->shell().post_main([this] { d->shell().terminate(); });
    loop.join();
  }
  test::TempHome home;
  std::unique_ptr<SimDesktop> d;
  ControlSocket socket;
  Desktop client;
  std::thread loop;
};

TEST(SimSocket, KeysGoThroughTheTapAndTheJournalShowsThem) {
  Served s;
  EXPECT_EQ(s.client.request("tap"), "OK\ntap none\n");
  EXPECT_EQ(s.client.request("key a cmd"), "OK down=untapped up=untapped\n");
  // Before any tap exists every key comes back untapped. This tap swallows only key downs with
  // code 36, so return_key shows down=swallow while its up passes.
  auto tap = s.d->input().create_tap(0x1C00, [](const platform::TapEvent& e) {
    return e.type == platform::EventType::key_down && e.key_code == 36 ? platform::TapVerdict::swallow
                                                                       : platform::TapVerdict::pass;
  });
  s.d->input().add_tap_to_run_loop(*tap);
  EXPECT_EQ(s.client.request("tap"), "OK\ntap exists=1 enabled=1 run_loop=1 mask=0x1c00\n");
  EXPECT_EQ(s.client.request("key return_key cmd+shift"), "OK down=swallow up=pass\n");
  // A key may be given by number and its modifiers by a hex flag value instead of names.
  EXPECT_EQ(s.client.request("key 52 0x40000"), "OK down=pass up=pass\n");
  // Several keys in one go, each with its own modifiers.
  EXPECT_EQ(s.client.request("keys return_key+cmd+shift a 52+0x40000 return_key"),
            "OK swallow/pass pass/pass pass/pass swallow/pass\n");
  // A word that names no key or no modifier is named in the reply, and nothing is pressed.
  const auto before_unknown = s.client.last_seq();
  // Each request below must fail on its first unknown word. The last shows that an empty key name
  // before "+cmd" is quoted as "".
  const std::pair<const char*, const char*> unknown[] = {
      {"key nosuchkey", "ERR unknown key nosuchkey\n"},
      {"key a hyperr", "ERR unknown modifier hyperr\n"},
      {"key a cmd shift+hyperr+opt", "ERR unknown modifier hyperr\n"},
      {"key a 0xg0", "ERR unknown modifier 0xg0\n"},
      {"keys a nosuchkey", "ERR unknown key nosuchkey\n"},
      {"keys a+cmd+sideways", "ERR unknown modifier sideways\n"},
      {"keys a +cmd", "ERR unknown key \"\"\n"},
  };
  for (const auto& [request, reply] : unknown) EXPECT_EQ(s.client.request(request), reply) << request;
  // The journal number not moving shows no rejected request pressed anything, not even keys before
  // the bad word, such as "a" in "keys a nosuchkey".
  EXPECT_EQ(s.client.last_seq(), before_unknown);
  // "hypr" is the hyper key's other spelling: the four modifiers.
  for (const char* hyper : {"hyper", "hypr"}) {
    // Passing since makes wait look only at lines after it, so the second spelling cannot be
    // matched by the first one's line.
    const auto since = s.client.last_seq();
    EXPECT_TRUE(s.client.ok(std::string("key a ") + hyper));
    EXPECT_TRUE(s.client.wait("tap key.down code=0 flags=0x1e0000", 1s, since)) << hyper;
  }
  // Without since, wait also finds the return_key press journaled earlier, with its modifiers and
  // the tap's swallow verdict.
  EXPECT_TRUE(s.client.wait("tap key.down code=36 flags=0x120000 swallow", 1s));
  auto since = s.client.last_seq();
  // The timeout journals exactly one line, numbered right after since, and leaves the tap
  // disabled, so a second timeout is refused.
  EXPECT_TRUE(s.client.ok("tap timeout"));
  auto events = s.client.events(since);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0], std::to_string(since + 1) + " tap.timeout");
  EXPECT_EQ(s.client.request("tap timeout"), "ERR tap disabled\n");
}

TEST(SimSocket, ApplicationsWindowsAndTreesCanBeDrivenAndRead) {
  Served s;
  // The default machine starts with Pro Tools in front as pid 501.
  EXPECT_EQ(s.client.request("front"), "OK com.avid.ProTools pid=501\n");
  EXPECT_EQ(s.client.request("launch com.cockos.reaper").substr(0, 7), "OK pid=");
  EXPECT_EQ(s.client.request("front").substr(0, 21), "OK com.cockos.reaper ");
  EXPECT_TRUE(s.client.ok("front com.avid.ProTools"));
  // Apps can be named by their name as well as by bundle id. After the quit, the bundle id is
  // refused as not running.
  EXPECT_TRUE(s.client.ok("quit Reaper"));
  EXPECT_EQ(s.client.request("quit com.cockos.reaper"), "ERR not running\n");
  // An app that is not installed cannot be launched, while "launch Rx" below starts
  // com.izotope.RX11.
  EXPECT_EQ(s.client.request("launch com.izotope.RX10"), "ERR not installed\n");
  EXPECT_TRUE(s.client.ok("dialog run_at_this_time"));
  auto tree = s.client.request("tree com.avid.ProTools");
  EXPECT_NE(tree.find("AXStaticText id=main val=\"This command cannot be run at this time"), std::string::npos);
  EXPECT_NE(tree.find("AXMenuItem \"Save Session\"  actions: AXPress AXCancel"), std::string::npos);
  EXPECT_TRUE(s.client.ok("window Protools Audio Suite: Gain"));
  EXPECT_EQ(s.client.request("tree Rx"), "ERR not running\n");
  EXPECT_EQ(s.client.request("launch Rx").substr(0, 7), "OK pid=");
  EXPECT_EQ(s.client.request("front").substr(0, 20), "OK com.izotope.RX11 ");
  EXPECT_TRUE(s.client.ok("front Protools"));
  EXPECT_TRUE(s.client.wait("window.open com.avid.ProTools Audio Suite: Gain", 1s));
  EXPECT_TRUE(s.client.ok("close com.avid.ProTools Audio Suite: Gain"));
  EXPECT_TRUE(s.client.ok("value com.avid.ProTools name Dialog 2"));
  EXPECT_EQ(s.client.request("apps").find("OK\ncom.avid.ProTools pid=501 installed=1 running=1 front=1 Pro Tools\n"),
            0u);
  // The last word is the time limit; nothing matching arrives within it.
  EXPECT_EQ(s.client.request("wait never happens 30"), "ERR timeout\n");
  EXPECT_EQ(s.client.request("frobnicate"), "ERR bad request\n");
}

TEST(SimSocket, MenuPicksHotKeysAndMidiReachTheDaemonSide) {
  Served s;
  std::vector<platform::MenuEntry> entries(2);
  // The tag (7 and 1) is what menu lists as tag=, and "pick 7" names an entry by it, since a
  // two-entry menu has no index 7.
  entries[0] = {"Enable Hotkeys",         false, 7,        platform::MenuAction::target,
                platform::CheckState::on, "",    0x100000, false};
  entries[1] = {"Export Config (.zon)",    false, 1,       platform::MenuAction::target,
                platform::CheckState::off, "",    0x80000, true};
  std::atomic<int> picks{0};
  // The callback may run off the test thread, so picks is atomic and is polled with eventually.
  s.d->shell().set_status_menu(entries, [&](std::size_t) { ++picks; });
  auto menu = s.client.request("menu");
  EXPECT_NE(menu.find("1 tag=1 state=off enabled=1 alternate=1 key=\"\" mods=0x80000 title=\"Export Config (.zon)\""),
            std::string::npos);
  EXPECT_TRUE(s.client.ok("pick Export Config (.zon)"));
  EXPECT_TRUE(s.client.ok("pick 7"));
  EXPECT_EQ(s.client.request("pick 9"), "ERR no such entry\n");
  ASSERT_TRUE(eventually([&] { return picks.load() == 2; }));
  EXPECT_EQ(s.client.request("hotkey 1"), "ERR not registered\n");
  EXPECT_TRUE(s.client.ok("midi Pad 0x20903c64"));
  EXPECT_EQ(s.client.request("midi Nope 1"), "ERR no such source\n");
  // The MIDI send is journaled as midi.send with the same source name and value.
  EXPECT_TRUE(s.client.wait("midi.send Pad 0x20903c64", 1s));
}

// The number of a journal line as `events` gives it ("<n> <text>").
std::uint64_t seq_of(const std::string& line) { return std::stoull(line.substr(0, line.find(' '))); }

TEST(SimSocket, TheJournalKeepsItsNewestLinesNumberedOnAndEventsAndWaitReadWhatIsKept) {
  Served s;
  constexpr std::size_t kept = Journal::kept_lines;
  // These click lines are the oldest, and the keys below must push them out of the journal.
  ASSERT_TRUE(s.client.ok("click 1 1"));  // early lines, which the keys below push out
  const std::uint64_t early = s.client.last_seq();
  // A wait from before the keys, for a line that comes after them.
  std::string late;
  // Started before the keys, this wait from early must get past the rolled-over lines and still
  // catch the click at 9,9 that comes last.
  std::thread waiter([&] { late = s.client.request("wait since " + std::to_string(early) + " x=9 y=9 10000"); });
  // More key presses than the journal keeps lines (each journals its down and its up), in one batch.
  std::string keys = "keys";
  // Each key journals a down and an up, so kept / 2 + 100 keys write kept + 200 lines, 200 more
  // than the journal holds.
  for (std::size_t i = 0; i < kept / 2 + 100; ++i) keys += " a";
  // A longer limit, as the whole batch is pressed before its single reply comes back.
  ASSERT_TRUE(s.client.request(keys, 30s).starts_with("OK untapped/untapped"));
  ASSERT_TRUE(s.client.ok("click 9 9"));
  waiter.join();

  const std::vector<std::string> all = s.client.events();
  ASSERT_EQ(all.size(), kept);
  const std::uint64_t last = seq_of(all.back());
  // Worked out: early is the click's last line, the keys add kept + 200 and click 9 9 adds 2 (its
  // down is at kept - 2). So last = early + kept + 202.
  EXPECT_EQ(last, early + kept + 202);  // the numbers go on counting past the lines let go
  for (std::size_t i = 0; i < all.size(); ++i) ASSERT_EQ(seq_of(all[i]), last - kept + 1 + i) << all[i];
  // The oldest kept line is numbered last - kept + 1 = early + 203, an odd offset from early. Odd
  // offsets are key downs, since the keys start at early + 1 with a down.
  EXPECT_EQ(all.front().substr(all.front().find(' ')), " tap key.down code=0 flags=0x0 untapped");
  EXPECT_EQ(all[kept - 2].substr(all[kept - 2].find(' ')), " mouse.post left_down x=9 y=9 flags=0x0");

  // "events since N": the kept lines after N, and all of them for an N older than the oldest.
  EXPECT_EQ(s.client.events(last - 2), std::vector<std::string>(all.end() - 2, all.end()));
  // early is older than the oldest kept line, so every kept line comes back.
  EXPECT_EQ(s.client.events(early), all);
  EXPECT_EQ(s.client.events(last), std::vector<std::string>{});
  // "wait" looks through the kept lines: an early line is no longer found, the oldest kept is.
  EXPECT_EQ(s.client.request("wait since 0 x=1 y=1 0"), "ERR timeout\n");
  // The earliest kept match is returned, here the oldest line.
  EXPECT_EQ(s.client.request("wait since 0 tap key 0"), "OK " + all.front() + "\n");
  EXPECT_EQ(s.client.request("wait since " + std::to_string(last - 2) + " mouse 0"), "OK " + all[kept - 2] + "\n");
  // The waiter, started from early, got the first matching line after it: the down of the final
  // click.
  EXPECT_EQ(late, "OK " + all[kept - 2] + "\n");
}

TEST(SimSocket, TheClientToolPrintsRepliesAndExitsByThem) {
  Served s;
  auto env = test::base_env(s.home.path());
  env["ZIMBREL_SIM_SOCKET"] = s.client.path();
  auto ok = test::Program::start(ZIMBREL_DESKTOP_TOOL, env, {"front"});
  ASSERT_TRUE(ok);
  // Exit status follows the reply: 0 for OK, 1 for an ERR reply, and 2 when the socket cannot be
  // reached, with the socket path on stderr.
  EXPECT_EQ((*ok)->wait_exit(5s), 0);
  auto bad = test::Program::start(ZIMBREL_DESKTOP_TOOL, env, {"quit", "com.nobody"});
  EXPECT_EQ((*bad)->wait_exit(5s), 1);
  env["ZIMBREL_SIM_SOCKET"] = s.home.path() + "/nothing.sock";
  auto none = test::Program::start(ZIMBREL_DESKTOP_TOOL, env, {"front"});
  EXPECT_EQ((*none)->wait_exit(5s), 2);
  EXPECT_NE((*none)->stderr_text().find("nothing.sock"), std::string::npos);
}

TEST(SimInstall, ReadsTheFixtureNamedByTheEnvironmentAndServesItsSocket) {
  test::TempHome home;
  auto fixture = home.write_file("machine.json", R"({
    "apps": [{"bundle_id": "com.example.editor", "name": "Editor", "running": true, "pid": 777}],
    "frontmost": "com.example.editor", "midi_sources": [{}]})");
  ::setenv("ZIMBREL_SIM_DESKTOP", fixture.c_str(), 1);
  ::setenv("ZIMBREL_SIM_SOCKET", (home.path() + "/d.sock").c_str(), 1);
  // install_default reads both variables while it runs, so they can be removed right after.
  SimDesktop& d = install_default();
  ::unsetenv("ZIMBREL_SIM_DESKTOP");
  ::unsetenv("ZIMBREL_SIM_SOCKET");
  auto& p = platform::get();
  // The installed desktop's workspace becomes the one platform::get hands out.
  EXPECT_EQ(&p.workspace, static_cast<platform::Workspace*>(&d.workspace()));
  auto front = p.workspace.frontmost();
  ASSERT_TRUE(front);
  EXPECT_EQ(front->pid, 777);
  // The fixture's single MIDI source has no fields, so it has no name.
  EXPECT_EQ(p.midi.name(p.midi.source(0)), std::nullopt);
  // Only the fixture's apps exist, so Pro Tools, which the machine() desktop starts with, is
  // absent.
  EXPECT_TRUE(p.workspace.running("com.avid.ProTools").empty());
  // drain runs the loop's pending tasks on this thread in place of run, which is enough for the
  // socket to start serving.
  d.loop().drain();  // what the run loop does first: the socket starts serving
  Desktop client(home.path() + "/d.sock");
  ASSERT_TRUE(client.ready(5s));
  EXPECT_EQ(client.request("front"), "OK com.example.editor pid=777\n");
}

TEST(SimInstall, TheSocketWaitsForTheDaemonsFolder) {
  test::TempHome home;
  ::setenv("HOME", home.path().c_str(), 1);
  // The socket path follows HOME, so it lands in the temporary home.
  std::string path = desktop_socket_path();
  EXPECT_EQ(path, home.desktop_socket());
  auto d = machine();
  ControlSocket socket(*d, path);
  // It has looked for the folder, waited and looked again, and still does not serve.
  ASSERT_TRUE(test::eventually([&] { return socket.missed_binds() >= 2; }, 5s));
  EXPECT_FALSE(base::unix_socket::connect(path));
  // The socket does not create the folder itself.
  EXPECT_FALSE(std::filesystem::exists(home.support_dir()));
  home.make_support_dir();
  // Once the folder exists, the waiting socket binds on a later try within 5 s.
  EXPECT_TRUE(test::wait_for_socket(path, 5s));
}

}  // namespace
}  // namespace zimbrel::sim::testing
