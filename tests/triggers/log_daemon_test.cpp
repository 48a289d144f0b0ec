// The real daemon's log as its triggers meet it: with standard error a pipe that nobody reads,
// key presses, MIDI, the status menu and the control socket go on, and the lines wait in the
// log's bounded queue, in order, what overflows it counted in one line once standard error is
// read again; with a pipe read slowly, every line comes whole beside the transport library's own;
// when the daemon quits, what waits is written, or given up after a bound when nobody reads; and
// under a thread quota every failure to start a command still leaves its line.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "base/log_writer.hpp"
#include "support/daemon.hpp"
#include "support/files.hpp"
#include "support/left_out.hpp"
#include "support/repeated_lines.hpp"
#include "support/thread_quota.hpp"
#include "windows/window_text.hpp"

namespace zimbrel::test {
namespace {

using clock_type = std::chrono::steady_clock;

// A key binding that shows the hot-key list, a MIDI binding and one for the socket whose
// commands show only in the desktop's journal.
constexpr std::string_view bindings = R"([
  {"name": "Hotkeys", "key": "h", "modifiers": ["hyper"], "command": {"macos": {"command": "show_hotkeys"}}},
  {"name": "Mark", "midi": {"msg": "NoteOn", "note": 60},
   "command": {"macos": {"command": "applescript", "app": "Protools", "text": "midi mark"}}},
  {"name": "Socket", "command": {"macos": {"command": "applescript", "app": "Protools", "text": "socket mark"}}}
])";
constexpr std::string_view hotkeys_title = "zimbrel Hotkeys";

// Control changes on controller n % 128 with value n / 128 from the source "Pad", bound nowhere:
// each is one line on standard error and nothing else.
std::uint32_t flood_word(int n) { return 0x20B00000u | std::uint32_t(n % 128) << 8 | std::uint32_t(n / 128); }
std::string flood_line(int n) {
  return "MIDI [Pad] CC ch:0 note:" + std::to_string(n % 128) + " velocity:" + std::to_string(n / 128);
}
// The flood's number of a line of standard error, when it is one of the flood's.
std::optional<int> flood_number(const std::string& line) {
  unsigned note = 0, value = 0;
  char end = 0;
  if (std::sscanf(line.c_str(), "MIDI [Pad] CC ch:0 note:%u velocity:%u%c", &note, &value, &end) != 2) return {};
  return int(value * 128 + note);
}

// Starts the daemon with the bindings above and waits until it serves; the desktop.
Desktop start_serving(Daemon& d) {
  d.write_config("config.json", bindings);
  d.start_serving();
  return d.desktop();
}

// How many of the flood's lines (about 40 bytes each) fill the daemon's standard error, then
// `queued` bytes more, with `more` lines over that.
int flood_size(const Daemon& d, std::size_t queued, int more) {
  const long capacity = d.program->stderr_capacity();
  EXPECT_GT(capacity, 0);
  return int((std::size_t(std::max(capacity, 0L)) + queued) / 40) + more;
}

// Sends messages first .. first + count - 1 of the flood, a thousand to an event list.
void send_flood(Desktop& desk, int first, int count) {
  for (int at = first; at < first + count;) {
    std::string request = "midi Pad";
    for (int i = 0; i < 1000 && at < first + count; ++i, ++at) request += " " + std::to_string(flood_word(at));
    ASSERT_TRUE(desk.ok(request)) << at;
  }
}

// NoteOn 60 after the flood: once its command is in the journal, every message before it has
// been handled (the MIDI thread takes them in order). Whether it came.
bool mark_midi(Daemon& d) {
  Desktop desk = d.desktop();
  const std::uint64_t since = desk.last_seq();
  return desk.ok("midi Pad 0x20903c64") && desk.wait("applescript midi mark", 20s, since);
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// The lines the triggers below produce (start-up has its own before them).
bool from_triggers(const std::string& line) {
  return flood_number(line) || line == "MIDI [Pad] NoteOn ch:0 note:60 velocity:100" || line == "Mark" ||
         line == "Hotkeys";
}

// The lines of standard error from the flood's first on.
std::vector<std::string> from_flood(const std::string& text) {
  std::vector<std::string> lines = lines_of(text);
  const auto first = std::find(lines.begin(), lines.end(), flood_line(0));
  lines.erase(lines.begin(), first);
  return lines;
}

// Reads the daemon's standard error until the triggers' lines it wrote and those it counted as
// left out add up to `produced`; the lines.
std::vector<std::string> read_all(Daemon& d, std::size_t produced) {
  std::vector<std::string> lines;
  const auto complete = [&] {
    lines = lines_of(d.program->stderr_text());
    std::size_t said = 0;
    for (const std::string& l : lines) said += left_out_count(l).value_or(from_triggers(l) ? 1 : 0);
    return said >= produced;
  };
  EXPECT_TRUE(eventually(complete, 30s, 20ms)) << d.program->stderr_text().substr(0, 2000);
  return lines;
}

// Every trigger with standard error a pipe that nobody reads (non-blocking with `nonblocking`).
void every_trigger_goes_on(bool nonblocking) {
  Daemon d;
  d.nonblocking_stderr = nonblocking;
  Desktop desk = start_serving(d);
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  // From here on nothing reads the daemon's standard error until every trigger has been tried.
  // The flood fills the pipe, then the log's queue, and overflows it by thousands of lines.
  const int flood = flood_size(d, log::queue_bytes, 4000);
  ASSERT_LT(flood, 128 * 128);
  ASSERT_NO_FATAL_FAILURE(send_flood(desk, 0, flood));
  EXPECT_TRUE(mark_midi(d)) << "the MIDI thread stopped";

  // Keys: each press is taken by the main loop at once, and the window shows.
  constexpr int presses = 5;
  for (int i = 0; i < presses; ++i) EXPECT_EQ(desk.request("key h hyper"), "OK down=swallow up=pass\n") << i;
  WindowText shown;
  EXPECT_TRUE(eventually(
      [&] {
        shown = window_text(desk.request("view " + std::string(hotkeys_title)), hotkeys_title);
        return shown.visible && shown.rows.size() == 3;
      },
      10s))
      << desk.request("ui").substr(0, 2000);
  // The status menu: hot keys off and on again.
  std::uint64_t since = desk.last_seq();
  ASSERT_TRUE(desk.ok("pick 7"));
  EXPECT_TRUE(desk.wait("tap.enable 0", 10s, since));
  since = desk.last_seq();
  ASSERT_TRUE(desk.ok("pick 7"));
  EXPECT_TRUE(desk.wait("tap.enable 1", 10s, since));
  // The control socket.
  EXPECT_EQ(d.request("LIST"), "Hotkeys\nMark\nSocket\n");
  since = desk.last_seq();
  EXPECT_EQ(d.request("RUN Socket"), "OK\n");
  EXPECT_TRUE(desk.wait("applescript socket mark", 10s, since));

  // Read at last: the flood's lines in order, each gap where lines were left out closed by the
  // count of exactly those, and every line produced either written or counted.
  const std::size_t produced = std::size_t(flood) + 2 + presses;  // the mark's MIDI line and name
  const std::vector<std::string> lines = read_all(d, produced);
  int next = 0;         // the flood's next line
  std::size_t gap = 0;  // counted since the flood's last line written
  std::size_t written = 0, counted = 0, count_lines = 0;
  for (const std::string& l : lines) {
    if (auto n = left_out_count(l)) {
      gap += *n;
      counted += *n;
      ++count_lines;
      continue;
    }
    if (!from_triggers(l)) continue;
    ++written;
    if (auto n = flood_number(l)) {
      EXPECT_GE(*n, next) << l;
      EXPECT_EQ(gap, std::size_t(*n - next)) << "the count before " << l;
      next = *n + 1;
      gap = 0;
    }
  }
  EXPECT_EQ(written + counted, produced);
  EXPECT_GT(counted, 2000u);
  EXPECT_LE(count_lines, 2u);  // once while standard error took nothing, perhaps once more at its end
  EXPECT_FALSE(from_flood(d.program->stderr_text()).empty());  // its first line was written
  d.quit();
}

// Standard error as a parent may share its pipe: blocking, or non-blocking (a full pipe refuses a
// write at once), which changes nothing of what is written or counted.
TEST(DaemonLog, EveryTriggerGoesOnWhileStandardErrorIsNotReadAndItsLinesComeInOrderWithTheCountOfThoseLeftOut) {
  for (const bool nonblocking : {false, true}) {
    SCOPED_TRACE(nonblocking ? "standard error non-blocking" : "standard error blocking");
    every_trigger_goes_on(nonblocking);
  }
}

// A Pro Tools command from the socket. With nothing serving the scripting service's port, the
// transport library says why on standard error itself: its line waits in the library's own queue
// for the library's own thread, which writes it in one write of its own beside the log's; the
// daemon then says the command failed.
constexpr std::string_view pro_tools_command = R"(EXEC {"protools":{"version_up":{"tag":null}}})";
constexpr std::string_view transport_line = "ptsl_send: transport error: transport error";
constexpr std::string_view exec_failed = "socket exec failed: error.";

// Whether nothing serves the scripting service's port on this machine.
bool scripting_port_free() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_port = htons(31416);
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool refused = ::connect(fd, reinterpret_cast<const sockaddr*>(&at), sizeof at) != 0;
  ::close(fd);
  return refused;
}

// Standard error a pipe read slowly, so that it is full whenever the log's thread writes, while the
// transport library's thread writes the library's own lines into it: every line read is whole,
// one of those the triggers, the commands and the log's count make.
TEST(DaemonLog, EveryLineIsWholeWhileTheTransportLibraryWritesItsOwnIntoAPipeReadSlowly) {
  if (!scripting_port_free()) GTEST_SKIP() << "something serves port 31416 on this machine";
  Daemon d;
  Desktop desk = start_serving(d);
  ASSERT_FALSE(HasFatalFailure());
  const std::size_t startup = d.program->stderr_text().size();
  // The reader takes 4 KiB, a pipe's page, every 20 ms: about 200 KB/s.
  std::atomic<bool> slow{true};
  std::thread reader([&] {
    while (slow) {
      d.program->read_stderr(4096, 20ms);
      std::this_thread::sleep_for(20ms);
    }
  });
  constexpr int commands = 200;
  std::thread client([&] {
    for (int i = 0; i < commands; ++i) {
      EXPECT_EQ(d.request(pro_tools_command), "OK\n") << i;
      std::this_thread::sleep_for(10ms);
    }
  });
  constexpr int flood = 8000;
  send_flood(desk, 0, flood);
  client.join();
  EXPECT_TRUE(mark_midi(d)) << "the MIDI thread stopped";
  slow = false;
  reader.join();

  // Read at last, until every line the daemon made is written or counted: the flood's, the mark's
  // two and each command's failure (said, counted as left out, or in a refusal's count).
  const auto said = [](const std::string& text) {
    std::size_t n = left_out(text).left_out + told(text, std::string(exec_failed) + "SendFailed").failures +
                    told(text, std::string(exec_failed) + "TooManyCommands").failures;
    for (const std::string& l : lines_of(text)) n += from_triggers(l) ? 1 : 0;
    return n;
  };
  std::string text;
  EXPECT_TRUE(eventually(
      [&] {
        text = d.program->stderr_text().substr(startup);
        return said(text) >= std::size_t(flood) + 2 + commands;
      },
      30s, 20ms));
  const auto failed = [](const std::string& l) {
    for (const std::string_view error : {"SendFailed", "TooManyCommands"}) {
      const std::string begins = std::string(exec_failed).append(error);
      if (l.starts_with(begins) && !told(l, begins).malformed) return true;
    }
    return false;
  };
  std::size_t cut = 0, library = 0;
  for (const std::string& l : lines_of(text)) {
    const bool whole = from_triggers(l) || left_out_count(l) || l == transport_line || failed(l);
    library += l == transport_line ? 1 : 0;
    if (!whole && cut++ < 5) ADD_FAILURE() << "a line cut: " << l;
  }
  EXPECT_EQ(cut, 0u);
  EXPECT_GT(library, 0u) << "the library wrote nothing beside the log";
  d.quit();
}

// Commands whose lines the daemon writes itself, one of them a text of several lines, while a MIDI
// flood writes its own: each line ends, and none lands inside another.
TEST(DaemonLog, TheLinesOfCommandsEachEndAmidAMidiFlood) {
  Daemon d;
  d.write_config("config.json", R"([
    {"name": "Mark", "midi": {"msg": "NoteOn", "note": 60},
     "command": {"macos": {"command": "applescript", "app": "Protools", "text": "midi mark"}}},
    {"name": "Daw", "command": {"soundminer": {"select_daw": {"daw": "None"}}}},
    {"name": "Verify", "command": {"protools": {"menu": {"verify": {}}}}}
  ])");
  ASSERT_NO_FATAL_FAILURE(d.start_serving());
  Desktop desk = d.desktop();
  constexpr int runs = 20;
  std::thread client([&] {
    for (int i = 0; i < runs; ++i) {
      EXPECT_EQ(d.request("RUN Daw"), "OK\n") << i;
      EXPECT_EQ(d.request("RUN Verify"), "OK\n") << i;
      std::this_thread::sleep_for(5ms);
    }
  });
  constexpr int flood = 6000;
  send_flood(desk, 0, flood);
  client.join();
  EXPECT_TRUE(mark_midi(d)) << "the MIDI thread stopped";

  // Pro Tools runs, so each popup list's line ends with its look-up's own.
  const std::regex verified(R"(\[[A-Za-z ]+\] id=\w+ per_track=(true|false): ax_find_by_id: '\w+' (-> .*|not found))");
  std::size_t daw = 0, headers = 0, lists = 0, flooded = 0;
  const auto tally = [&](const std::string& text) {
    daw = headers = lists = flooded = 0;
    for (const std::string& l : lines_of(text)) {
      daw += l == "Success: false" ? 1 : 0;
      headers += l == "=== menu trigger verify ===" ? 1 : 0;
      lists += std::regex_match(l, verified) ? 1 : 0;
      flooded += flood_number(l) ? 1 : 0;
    }
  };
  std::string text;
  EXPECT_TRUE(eventually(
      [&] {
        tally(text = d.program->stderr_text());
        return flooded == std::size_t(flood) && daw == runs && lists == 7 * runs;
      },
      20s, 20ms))
      << "flood " << flooded << ", Success " << daw << ", popup lists " << lists;
  EXPECT_EQ(headers, std::size_t(runs));
  for (const std::string& l : lines_of(text)) {
    if (l.find("Success") != std::string::npos) {
      EXPECT_EQ(l, "Success: false");
    }
    if (l.find("per_track=") != std::string::npos) {
      EXPECT_TRUE(std::regex_match(l, verified)) << l;
    }
  }
  d.quit();
}

// Quitting with lines waiting in the queue: they are written before the daemon ends, as fast as
// standard error takes them; when it takes none, the daemon ends all the same, after its bound.
TEST(DaemonLog, QuitWritesTheLinesWaitingAndEndsWithinItsBoundWhenNobodyReadsThem) {
  for (const bool read : {true, false}) {
    SCOPED_TRACE(read ? "read after Quit" : "never read");
    Daemon d;
    Desktop desk = start_serving(d);
    ASSERT_FALSE(HasFatalFailure());
    // Enough to fill the pipe and to leave a few thousand lines waiting, far from the queue's
    // bound, and a key press whose name comes last.
    const int flood = flood_size(d, 0, 3000);
    ASSERT_NO_FATAL_FAILURE(send_flood(desk, 0, flood));
    EXPECT_TRUE(mark_midi(d)) << "the MIDI thread stopped";
    EXPECT_EQ(desk.request("key h hyper"), "OK down=swallow up=pass\n");
    ASSERT_TRUE(d.menu_built());
    const auto picked = clock_type::now();
    (void)desk.request("pick Quit", 2s);
    const std::optional<int> status = d.program->wait_exit(20s, read);
    const double took = std::chrono::duration<double>(clock_type::now() - picked).count();
    ASSERT_EQ(status, 0) << "still running " << took << " s after Quit";
    std::printf("[ figure ] %s: ended %.2f s after Quit\n", read ? "read" : "never read", took);
    if (!read) continue;
    const std::vector<std::string> lines = from_flood(d.program->stderr_text());
    std::vector<std::string> expected;
    for (int n = 0; n < flood; ++n) expected.push_back(flood_line(n));
    expected.insert(expected.end(), {"MIDI [Pad] NoteOn ch:0 note:60 velocity:100", "Mark", "Hotkeys"});
    EXPECT_EQ(lines.size(), expected.size());
    EXPECT_TRUE(lines == expected) << (lines.empty() ? "" : lines.back());
  }
}

// A text larger than the log's whole queue (an accessibility dump of a large session) is still
// written whole while standard error is read: the bound holds back what waits behind a blocked
// standard error, not what one text is.
TEST(DaemonLog, ATextLargerThanTheQueueIsWrittenWholeWhileStandardErrorIsRead) {
  // Pro Tools with one window of buttons whose dump is about twice the queue's bound.
  constexpr int buttons = 4000;
  const std::string name(120, 'n');
  std::string children;
  for (int i = 0; i < buttons; ++i)
    children += std::string(i == 0 ? "" : ",") + R"({"role":"AXButton","title":")" + name + " " + std::to_string(i) +
                R"(","actions":["AXPress"]})";
  Daemon d;
  d.use_machine(R"({"apps":[{"bundle_id":"com.avid.ProTools","running":true,"pid":501,"windows":[)"
                R"({"role":"AXWindow","title":"Edit","children":[)" +
                children + "]}]}]}");
  ASSERT_NO_FATAL_FAILURE(d.start_serving());
  EXPECT_EQ(d.request(R"(EXEC {"protools":{"menu":{"dump":{}}}})"), "OK\n");
  ASSERT_TRUE(d.program->wait_stderr("=== end AX tree ===\n", 30s)) << d.program->stderr_text().substr(0, 2000);
  const std::string err = d.program->stderr_text();
  const std::size_t begins = err.find("=== AX tree: com.avid.ProTools");
  ASSERT_NE(begins, std::string::npos);
  EXPECT_GT(err.size() - begins, log::queue_bytes);
  EXPECT_EQ(count_of(err, "\"" + name + " "), std::size_t(buttons));
  EXPECT_EQ(left_out(err).lines, 0u) << err.substr(0, 2000);
  d.quit();
}

// The daemon as a user of its own whose thread quota is what the idle daemon uses: no command can
// get a thread, and every refusal is said, the first at once and the rest in a count, through the
// log's thread that is part of the idle daemon.
TEST(DaemonLog, UnderAThreadQuotaEveryCommandThatCannotStartLeavesItsLineOrACount) {
  if (auto why = OwnUser::cannot()) GTEST_SKIP() << *why;
  const OwnUser user;
  Daemon d;
  d.write_config("config.json", bindings);
  ASSERT_NO_FATAL_FAILURE(user.start_at_idle_count(d));
  Desktop desk = d.desktop();

  constexpr int each = 5;
  for (int i = 0; i < each; ++i) EXPECT_EQ(user.request(d, "RUN Socket"), "OK\n") << i;
  for (int i = 0; i < each; ++i) EXPECT_TRUE(desk.request("key h hyper").starts_with("OK down=swallow")) << i;
  const std::string socket_line = "socket cmd failed: error.ThreadQuotaExceeded";
  const std::string key_line = "hotkey command failed: error.ThreadQuotaExceeded";
  std::string err;
  EXPECT_TRUE(eventually(
      [&] {
        err = d.program->stderr_text();
        return told(err, socket_line).failures == each && told(err, key_line).failures == each;
      },
      10s))
      << err;
  for (const std::string& line : {socket_line, key_line}) {
    const Told t = told(err, line);
    EXPECT_EQ(t.failures, std::size_t(each)) << line;
    EXPECT_TRUE(t.first_plain) << line;
    EXPECT_FALSE(t.malformed) << line;
  }
  EXPECT_EQ(count_of(err, "Hotkeys\n"), std::size_t(each));
  d.quit();
}

}  // namespace
}  // namespace zimbrel::test
