// MIDI input as a controller sends it: the real daemon on the simulated desktop, event lists
// from named sources through the desktop's socket, the log lines on standard error and the
// built-in MIDI bindings they fire.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/daemon.hpp"

using namespace zimbrel::test;

namespace {

// The "MIDI [" lines of standard error, in order.
std::vector<std::string> midi_lines(const std::string& err) {
  std::vector<std::string> out;
  std::istringstream in(err);
  for (std::string line; std::getline(in, line);)
    if (line.starts_with("MIDI [")) out.push_back(line);
  return out;
}

TEST(DaemonMidi, EveryMessageIsLoggedAndMatchedInOrder) {
  Daemon d;
  d.start_serving();
  auto desk = d.desktop();
  for (const char* line : {"midi.client zimbrel", "midi.port Input", "midi.connect Pad", "midi.connect Keys",
                           "nslog MIDI: Connected to 2 source(s)"})
    EXPECT_TRUE(desk.wait(line, 5s)) << line;

  // NoteOn 75 from any channel fires "Doppler Selector" (never "Pitch Shift Selector", later).
  ASSERT_TRUE(desk.ok("midi Pad 0x209f4b64"));
  ASSERT_TRUE(d.program->wait_stderr("MIDI [Pad] NoteOn ch:15 note:75 velocity:100\nDoppler Selector\n", 5s))
      << d.program->stderr_text();
  // Its sequence ends before the next tap (or that tap would join it).
  ASSERT_TRUE(desk.wait("menu.press com.avid.ProTools AudioSuite>Tonsturm>DopplerPro", 5s));

  // One packet: poly pressure, NoteOn, program change, CC, channel pressure, pitch bend,
  // NoteOff, NoteOn at velocity 0 (a NoteOff); only four are heard, in order.
  ASSERT_TRUE(
      desk.ok("midi Keys 0x20a03c10 0x20913c7f 0x20c00500 0x20b2070a 0x20d04000 0x20e00040 0x20803c40 0x20903c00"));
  ASSERT_TRUE(d.program->wait_stderr("MIDI [Keys] NoteOff ch:0 note:60 velocity:0\n", 5s)) << d.program->stderr_text();
  EXPECT_EQ(midi_lines(d.program->stderr_text()),
            (std::vector<std::string>{
                "MIDI [Pad] NoteOn ch:15 note:75 velocity:100", "MIDI [Keys] NoteOn ch:1 note:60 velocity:127",
                "MIDI [Keys] CC ch:2 note:7 velocity:10", "MIDI [Keys] NoteOff ch:0 note:60 velocity:64",
                "MIDI [Keys] NoteOff ch:0 note:60 velocity:0"}));

  // The key bindings off: MIDI bindings still fire. NoteOn 81: "Noise Reduction Selector".
  ASSERT_TRUE(desk.ok("pick 7"));
  ASSERT_TRUE(desk.wait("tap.enable 0", 5s));
  ASSERT_TRUE(desk.ok("midi Keys 0x20905164"));
  EXPECT_TRUE(d.program->wait_stderr("MIDI [Keys] NoteOn ch:0 note:81 velocity:100\nNoise Reduction Selector\n", 5s))
      << d.program->stderr_text();
  EXPECT_TRUE(desk.wait("menu.press com.avid.ProTools AudioSuite>Noise Reduction>Brusfri", 5s))
      << testing::PrintToString(desk.events());
  d.quit();
}

TEST(DaemonMidi, SourceNamesAreCutAtACharacterBoundaryAndAMissingOneIsUnknown) {
  const std::string a(254, 'a'), b(300, 'b'), c(253, 'c');
  Daemon d;
  // 254 + "é" (2 bytes) = 256 bytes; 300 bytes; 253 + a 4-byte character = 257 bytes; none.
  d.use_machine(R"({"midi_sources": [{"name": ")" + a + R"(\u00e9"}, {"name": ")" + b + R"("}, {"name": ")" + c +
                R"(\ud83d\ude00"}, {}]})");
  d.start_serving();
  auto desk = d.desktop();
  EXPECT_TRUE(desk.wait("nslog MIDI: Connected to 4 source(s)", 5s));
  for (const char* source : {"0", "1", "2", "3"}) ASSERT_TRUE(desk.ok(std::string("midi ") + source + " 0x20903c01"));
  ASSERT_TRUE(d.program->wait_stderr("MIDI [Unknown] NoteOn ch:0 note:60 velocity:1\n", 5s))
      << d.program->stderr_text();
  const std::string tail = "] NoteOn ch:0 note:60 velocity:1";
  EXPECT_EQ(midi_lines(d.program->stderr_text()),
            (std::vector<std::string>{"MIDI [" + a + tail, "MIDI [" + b.substr(0, 255) + tail, "MIDI [" + c + tail,
                                      "MIDI [Unknown" + tail}));
  d.quit();
}

TEST(DaemonMidi, AClientOrPortTheSystemWillNotCreateIsSaidInsteadOfTheSourceCount) {
  struct Case {
    const char* refused;
    const char* journal;  // the refusal as the desktop saw it
    const char* said;     // in the system log, and on standard error as a warning
  };
  const Case cases[] = {
      {"client", "midi.client zimbrel refused", "MIDI: the client could not be created, no MIDI input"},
      {"port", "midi.port Input refused", "MIDI: the input port could not be created, no MIDI input"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refused);
    Daemon d;
    d.use_machine(std::string(R"({"midi_sources": [{"name": "Pad"}], "midi_refuses": ")") + c.refused + R"("})");
    d.start_serving();  // its status menu stands: start-up is past MIDI
    auto desk = d.desktop();
    EXPECT_TRUE(desk.wait(c.journal, 5s));
    EXPECT_TRUE(desk.wait(std::string("nslog ") + c.said, 5s));
    EXPECT_TRUE(d.program->wait_stderr(std::string("warning: ") + c.said + "\n", 5s)) << d.program->stderr_text();
    for (const auto& line : desk.events()) {
      EXPECT_EQ(line.find("MIDI: Connected"), std::string::npos) << line;
      EXPECT_EQ(line.find("midi.connect"), std::string::npos) << line;
    }
    d.quit();
  }
}

}  // namespace
