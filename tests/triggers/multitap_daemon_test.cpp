// Multi-tap sequences as a user drums them: the real daemon with its built-in bindings on the
// simulated desktop, keys and MIDI from the desktop's socket, and the journal of what the
// chosen item pressed and opened in Pro Tools.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/daemon.hpp"

using namespace zimbrel::test;

namespace {

const std::string pro_tools = "com.avid.ProTools";

// "keys" with `key` pressed `taps` times in one go.
std::string drum(const std::string& key, int taps) {
  std::string line = "keys";
  for (int i = 0; i < taps; ++i) line += " " + key;
  return line;
}

// The reply to that: every key-down swallowed, every key-up passed.
std::string swallowed(int taps) {
  std::string reply = "OK";
  for (int i = 0; i < taps; ++i) reply += " swallow/pass";
  return reply + "\n";
}

std::size_t count_lines(const std::vector<std::string>& lines, const std::string& text) {
  std::size_t n = 0;
  for (const auto& l : lines) n += l.find(text) != std::string::npos;
  return n;
}

struct TapCase {
  const char* binding;  // its name, printed once per tap
  const char* key;
  int taps;
  const char* path;  // the AudioSuite menu item chosen: category>plug-in
  const char* plugin;
  bool analyze;
};

// Rows 54 to 61 of the built-in bindings, each drummed to one of its items.
// The daemon with the built-in bindings on the built-in machine, serving.
class DaemonMultitap : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(d.start_serving()); }
  void TearDown() override {
    if (d.program) d.quit();
  }
  Daemon d;
  Desktop desk = d.desktop();
};

const TapCase built_in_rows[] = {
    {"Reverb Selector", "u+ctrl", 1, "Reverb>ValhallaVintageVerb", "ValhallaVintageVerb", false},
    {"Delay Selector", "i+ctrl", 2, "Delay>Slapper", "Slapper", false},
    {"Dynamics Selector", "o+ctrl", 4, "Dynamics>ML8000 Limiter", "ML8000 Limiter", false},  // the fourth at once
    {"Doppler Selector", "7+ctrl", 2, "Tonsturm>TRAVELER", "TRAVELER", false},
    {"Pitch Shift Selector", "p+ctrl", 2, "Pitch Shift>Pitch 'n Time Pro", "Pitch 'n Time Pro", true},
    {"Sci-Fi", "8+ctrl", 2, "Tonsturm>FrqShift", "FrqShift", true},
    {"Modulation", "9+ctrl", 1, "SoundToys>Tremolator", "Tremolator", false},
    {"Noise Reduction Selector", "0+ctrl", 3, "Noise Reduction>RX 11 De-click", "RX 11 De-click", false},
    {"Noise Reduction Selector", "0+ctrl", 2, "Noise Reduction>RX 11 Spectral De-noise", "RX 11 Spectral De-noise",
     true},
};

TEST_F(DaemonMultitap, TheBuiltInSelectorsChooseTheirItemByTheNumberOfTaps) {
  for (const TapCase& c : built_in_rows) {
    SCOPED_TRACE(c.path);
    const auto mark = desk.last_seq();
    ASSERT_EQ(desk.request(drum(c.key, c.taps)), swallowed(c.taps));
    const std::string window = std::string("Audio Suite: ") + c.plugin;
    ASSERT_TRUE(desk.wait("menu.press " + pro_tools + " AudioSuite>" + c.path, 5s, mark)) << d.program->stderr_text();
    ASSERT_TRUE(desk.wait("window.open " + pro_tools + " " + window, 5s, mark));
    if (c.analyze) {
      EXPECT_TRUE(desk.wait("button.press " + pro_tools + " " + window + ">Analyze", 5s, mark));
    }
  }
  // One menu press per sequence, and Analyze only where the item asks for it (each item has run
  // to its end once the next sequence's press shows: one resolver at a time here).
  const auto lines = desk.events();
  EXPECT_EQ(count_lines(lines, "menu.press " + pro_tools + " AudioSuite>"), std::size(built_in_rows));
  EXPECT_EQ(count_lines(lines, ">Analyze"), 3u);
  EXPECT_EQ(count_lines(lines, ">Render"), 0u);
  EXPECT_EQ(count_lines(lines, "window.close"), 0u);
  const std::string err = d.program->stderr_text();
  for (const TapCase& c : built_in_rows) EXPECT_NE(err.find(std::string(c.binding) + "\n"), std::string::npos);
  EXPECT_EQ(err.find("multitap failed"), std::string::npos) << err;
}

TEST_F(DaemonMultitap, AFifthTapStartsANewSequenceAndAnOpenWindowIsRaisedNotOpened) {
  ASSERT_TRUE(desk.ok(drum("o+ctrl", 4)));
  ASSERT_TRUE(desk.wait("window.open " + pro_tools + " Audio Suite: ML8000 Limiter", 5s));

  auto mark = desk.last_seq();
  ASSERT_TRUE(desk.ok("key o ctrl"));  // a new sequence: the first item
  ASSERT_TRUE(
      desk.wait("menu.press " + pro_tools + " AudioSuite>Plugin Alliance>Black Box Analog Design HG-2", 5s, mark));

  mark = desk.last_seq();
  ASSERT_TRUE(desk.ok(drum("o+ctrl", 4)));  // its window is open already: raised, no press
  auto raised = desk.wait("window.raise " + pro_tools + " Audio Suite: ML8000 Limiter", 5s, mark);
  ASSERT_TRUE(raised) << d.program->stderr_text();
  const auto raised_at = std::stoull(*raised);
  for (const auto& line : desk.events(mark)) {
    if (std::stoull(line) < raised_at) {
      EXPECT_EQ(line.find("menu.press"), std::string::npos) << line;
    }
  }
}

TEST_F(DaemonMultitap, TapsOnTwoBindingsFormOneSequenceWithTheLastOnesItems) {
  // Delay Selector, then Reverb Selector: two taps, the Reverb items: the second one.
  ASSERT_EQ(desk.request("keys i+ctrl u+ctrl"), swallowed(2));
  ASSERT_TRUE(desk.wait("menu.press " + pro_tools + " AudioSuite>Reverb>Altiverb 8", 5s));
  EXPECT_EQ(count_lines(desk.events(), "menu.press"), 1u);
}

TEST_F(DaemonMultitap, ASingleItemRunsAtOnceWithRenderAndClose) {
  // "Reverse Clip": one item that renders and closes its window.
  ASSERT_EQ(desk.request("key h ctrl"), "OK down=swallow up=pass\n");
  const std::string window = "Audio Suite: Reverse";
  std::uint64_t at = 0;
  for (const std::string& step :
       {"menu.press " + pro_tools + " AudioSuite>Avid>Reverse", "window.open " + pro_tools + " " + window,
        "button.press " + pro_tools + " " + window + ">Render", "window.open " + pro_tools + " Processing",
        "window.close " + pro_tools + " " + window}) {
    auto line = desk.wait(step, 5s, at);
    ASSERT_TRUE(line) << step << "\n" << d.program->stderr_text();
    at = std::stoull(*line);
  }
  EXPECT_EQ(count_lines(desk.events(), ">Analyze"), 0u);
}

TEST_F(DaemonMultitap, CommandItemsAndMidiTaps) {
  // "Toggle Clips within selection": one tap, Option+Escape to Pro Tools; two, with Shift too.
  ASSERT_TRUE(desk.ok("key grave"));
  EXPECT_TRUE(desk.wait("key.post pid=501 code=53 flags=0x80000 down", 5s)) << d.program->stderr_text();
  auto mark = desk.last_seq();
  ASSERT_TRUE(desk.ok("keys grave grave"));
  EXPECT_TRUE(desk.wait("key.post pid=501 code=53 flags=0xa0000 down", 5s, mark));

  // NoteOn 75 ("Doppler Selector", two items) twice in one packet: the second item at once.
  mark = desk.last_seq();
  ASSERT_TRUE(desk.ok("midi Pad 0x20904b64 0x20904b64"));
  EXPECT_TRUE(desk.wait("menu.press " + pro_tools + " AudioSuite>Tonsturm>TRAVELER", 5s, mark));
  mark = desk.last_seq();
  ASSERT_TRUE(desk.ok("midi Pad 0x20934b64"));  // once, on another channel: the first item
  EXPECT_TRUE(desk.wait("menu.press " + pro_tools + " AudioSuite>Tonsturm>DopplerPro", 5s, mark));
}

}  // namespace
