// The two global hot keys as a user fires them: the real daemon on the simulated desktop, the
// secret texts from the desktop's keychain typed into the session's event stream, whether the
// key bindings are on or off.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/daemon.hpp"

using namespace zimbrel::test;

namespace {

// The session key posts after `since`, down and up, as "<code>/<flags>" once per press.
std::vector<std::string> typed(Desktop& desk, std::uint64_t since) {
  std::vector<std::string> out;
  for (const auto& line : desk.events(since)) {
    const auto at = line.find("key.post session code=");
    if (at == std::string::npos || !line.ends_with(" down")) continue;
    const auto code = line.substr(at + 22, line.find(' ', at + 22) - at - 22);
    const auto flags = line.substr(line.find("flags=") + 6, line.rfind(' ') - line.find("flags=") - 6);
    out.push_back(code + "/" + flags);
  }
  return out;
}

// Waits for the Return that ends a typed text.
bool typed_return(Desktop& desk, std::uint64_t since) {
  return desk.wait("key.post session code=36 flags=0x0 up", 5s, since).has_value();
}

TEST(DaemonHotkeys, BothAreRegisteredAtStartAndTypeTheirSecretWithTheKeyBindingsOff) {
  Daemon d;
  d.start_serving();
  auto desk = d.desktop();
  const auto events = desk.events();
  auto seq_of = [&](const std::string& text) {
    for (const auto& l : events)
      if (l.ends_with(" " + text)) return std::stoull(l);
    return 0ull;
  };
  const auto handler = seq_of("hotkey.handler");
  ASSERT_NE(handler, 0u);
  EXPECT_LT(handler, seq_of("hotkey.register id=1 key=36 mods=0x1900"));
  EXPECT_LT(seq_of("hotkey.register id=1 key=36 mods=0x1900"), seq_of("hotkey.register id=2 key=36 mods=0xb00"));
  EXPECT_LT(seq_of("hotkey.register id=2 key=36 mods=0xb00"), seq_of("midi.client zimbrel"));

  ASSERT_TRUE(desk.ok("pick 7"));  // key bindings off: the hot keys still type
  ASSERT_TRUE(desk.wait("tap.enable 0", 5s));
  auto mark = desk.last_seq();
  ASSERT_TRUE(desk.ok("hotkey 1"));  // "Tr4ck!": Shift on T and ! only
  ASSERT_TRUE(typed_return(desk, mark)) << d.program->stderr_text();
  EXPECT_EQ(typed(desk, mark),
            (std::vector<std::string>{"17/0x20000", "15/0x0", "21/0x0", "8/0x0", "40/0x0", "18/0x20000", "36/0x0"}));

  mark = desk.last_seq();
  ASSERT_TRUE(desk.ok("hotkey 2"));  // "mix down"
  ASSERT_TRUE(typed_return(desk, mark));
  EXPECT_EQ(typed(desk, mark), (std::vector<std::string>{"46/0x0", "34/0x0", "7/0x0", "49/0x0", "2/0x0", "31/0x0",
                                                         "13/0x0", "45/0x0", "36/0x0"}));
  const std::string err = d.program->stderr_text();
  EXPECT_EQ(err.find("Tr4ck"), std::string::npos) << err;
  EXPECT_EQ(err.find("mix down"), std::string::npos) << err;
  d.quit();
}

TEST(DaemonHotkeys, AnUnsetSecretTypesNothingAndAnotherIdDoesNothing) {
  Daemon d;
  // Secret 1 unset; secret 2 with shifted symbols and a character no US key makes; a hot key of
  // another program's (id 0) that the desktop also delivers to the daemon's handler.
  d.use_machine(R"({"secrets": [null, "A~z\u00e9{"], "hotkeys_taken": [{"key": 49, "mods": 256}]})");
  d.start_serving();
  auto desk = d.desktop();
  const auto mark = desk.last_seq();
  ASSERT_TRUE(desk.ok("hotkey 1"));
  ASSERT_TRUE(desk.ok("hotkey 0"));
  ASSERT_TRUE(desk.ok("hotkey 2"));  // handled after the other two, on the main loop
  ASSERT_TRUE(typed_return(desk, mark)) << d.program->stderr_text();
  EXPECT_EQ(typed(desk, mark), (std::vector<std::string>{"0/0x20000", "50/0x20000", "6/0x0", "33/0x20000", "36/0x0"}));
  d.quit();
}

}  // namespace
