// Start-up under a thread quota, on the real daemon: each thread start-up cannot have leaves no
// trigger source waiting in silence. The idle daemon's threads start in this order: the main
// thread, the log's, MIDI delivery (with the input port), the control socket's server, and last
// the simulated desktop's own socket.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "support/daemon.hpp"
#include "support/files.hpp"
#include "support/thread_quota.hpp"

namespace zimbrel::test {
namespace {

// What connecting to the control socket comes to: "connected", or the error's name.
std::string connect_outcome(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return "no socket";
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  const int done = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  const int error = errno;
  ::close(fd);
  return done == 0 ? "connected" : strerrorname_np(error);
}

const std::string no_socket = "warning: no control socket: its thread cannot start: error.ThreadQuotaExceeded\n";
const std::string no_midi = "warning: MIDI: the input port could not be created, no MIDI input\n";

// At the idle daemon's count every thread of start-up runs, MIDI delivery's among them: each
// message is heard, and the binding it fires, whose command (or multi-tap resolver) can have no
// thread, is refused aloud; the daemon then quits cleanly.
TEST(StartupQuota, AtTheIdleCountEveryMidiMessageIsHeard) {
  if (auto why = OwnUser::cannot()) GTEST_SKIP() << *why;
  struct Case {
    const char* what;
    const char* config;  // config.json, or none for the built-in bindings
    const char* word;    // the NoteOn sent, as the desktop's midi request takes it
    const char* heard;   // its MIDI line and the binding's name
    const char* refused;
  };
  const Case cases[] = {
      {"a binding with one command",
       R"([{"name": "Mark", "midi": {"msg": "NoteOn", "note": 60},
           "command": {"macos": {"command": "applescript", "app": "Protools", "text": "mark"}}}])",
       "0x20903c64", "MIDI [Pad] NoteOn ch:0 note:60 velocity:100\nMark\n",
       "hotkey command failed: error.ThreadQuotaExceeded\n"},
      {"a multi-tap binding (built in)", nullptr, "0x20904b64",
       "MIDI [Pad] NoteOn ch:0 note:75 velocity:100\nDoppler Selector\n",
       "multitap failed: error.ThreadQuotaExceeded\n"},
  };
  const OwnUser user;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Daemon d;
    if (c.config != nullptr) d.write_config("config.json", c.config);
    ASSERT_NO_FATAL_FAILURE(user.start_at_idle_count(d));
    Desktop desk = d.desktop();
    EXPECT_TRUE(desk.wait("nslog MIDI: Connected to 2 source(s)", 5s));

    constexpr int notes = 5;
    for (int i = 0; i < notes; ++i) ASSERT_TRUE(desk.ok(std::string("midi Pad ") + c.word)) << i;
    EXPECT_TRUE(eventually([&] { return count_of(d.program->stderr_text(), c.heard) == notes; }, 10s))
        << d.program->stderr_text();
    EXPECT_TRUE(d.program->wait_stderr(c.refused, 10s)) << d.program->stderr_text();
    EXPECT_EQ(d.program->stderr_text().find(no_midi), std::string::npos) << d.program->stderr_text();
    d.quit();
  }
}

// Below it, what cannot start is said, and leaves nothing waiting: the control socket is gone
// before its line is said, so a client is refused at once; MIDI without its delivery has no
// input port. The desktop's socket, started last, is gone too, and with it the journal. The
// daemon still keeps a second one for its home away.
TEST(StartupQuota, BelowTheIdleCountWhatCannotStartIsSaidAndLeavesNothingWaiting) {
  if (auto why = OwnUser::cannot()) GTEST_SKIP() << *why;
  struct Case {
    const char* what;
    long below_idle;  // the quota: the idle daemon's threads less this many
    bool midi;        // MIDI delivery starts
  };
  const Case cases[] = {
      {"no thread for the control socket", 2, true},
      {"no thread for MIDI delivery either", 3, false},
  };
  const OwnUser user;
  const long idle = user.idle_threads();
  ASSERT_GT(idle, 3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Daemon d;
    ASSERT_NO_FATAL_FAILURE(user.start(d, idle - c.below_idle));
    ASSERT_TRUE(d.program->wait_stderr(no_socket, 10s)) << d.program->stderr_text();
    const std::string outcome = connect_outcome(d.socket());
    EXPECT_TRUE(outcome == "ENOENT" || outcome == "ECONNREFUSED") << outcome;
    EXPECT_FALSE(std::filesystem::exists(d.socket()));
    const std::string err = d.program->stderr_text();
    EXPECT_EQ(err.find(no_midi) == std::string::npos, c.midi) << err;
    EXPECT_EQ(err.find("streamdeck:"), std::string::npos) << err;  // no plug-in without a socket
    // Without its socket it still runs for this home: a second daemon there ends at once.
    Daemon second;
    second.share_home_of(d);
    ASSERT_NO_FATAL_FAILURE(second.start());
    EXPECT_EQ(second.program->wait_exit(10s), 1);
    EXPECT_EQ(second.program->stderr_text(), "socket listen failed: error.AddressInUse\n");
    d.program->signal(SIGTERM);
    EXPECT_TRUE(d.program->wait_exit(10s).has_value());
  }
}

}  // namespace
}  // namespace zimbrel::test
