// Apple events to Soundminer: the script text, the version it addresses, the 63-byte limit and
// the event codes that could change what the script does.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "soundminer/event.hpp"
#include "soundminer/run.hpp"
#include "soundminer/soundminer_desktop.hpp"
#include "support/outcome.hpp"
#include "support/sim_desktop.hpp"

namespace zimbrel::soundminer::soundminer {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using test::outcome;

// Each case runs one event through run(). An expected text that starts with "tell" must succeed
// and leave exactly one "applescript" line in the journal. Any other text is the outcome the run
// must end with, and nothing may be sent. The limit is counted on the whole script in UTF-8 bytes,
// so the guillemets count two bytes each.
TEST(SoundminerEvents, ScriptTextsAndLimits) {
  test::InstalledDesktop desk(test::SoundminerMachine{}.fixture());
  struct Case {
    Event event;
    const char* expected;  // the script, or the outcome
  };
  // clang-format off
  const Case cases[] = {
      {{"refo", true}, "tell application \"Soundminer v7\" to \u00abevent SNDMrefo\u00bb 1"},
      {{"sprn", false}, "tell application \"Soundminer v7\" to \u00abevent SNDMsprn\u00bb 0"},
      {{"", true}, "tell application \"Soundminer v7\" to \u00abevent SNDM\u00bb 1"},
      {{"Ab c.-_=+!#", true}, "tell application \"Soundminer v7\" to \u00abevent SNDMAb c.-_=+!#\u00bb 1"},  // 11 bytes
      {{"Ab c.-_=+!#x", true}, "error.NoSpaceLeft"},                                                             // 12 bytes
      {{"abcdefghijklmnop", false}, "error.NoSpaceLeft"},
      {{"ab\"c", true}, "error.InvalidArgument"},
      {{"ab\\c", true}, "error.InvalidArgument"},
      {{"ab\u00bbc", true}, "error.InvalidArgument"},
      {{"ab\u00abc", true}, "error.InvalidArgument"},
      {{"ab\nc", true}, "error.InvalidArgument"},
      {{std::string("ab\0c", 4), true}, "error.InvalidArgument"},
      {{"ab\x7f", true}, "error.InvalidArgument"},
      {{"\u00e9t\u00e9", true}, "error.InvalidArgument"},
  };
  // clang-format on
  for (const auto& c : cases) {
    // Each case starts from its own mark, so a rejected event is checked against an empty journal
    // rather than an earlier case's lines.
    desk.mark();
    auto st = run(Commands{c.event});
    const std::string expected = c.expected;
    if (expected.starts_with("tell")) {
      ASSERT_TRUE(st) << c.event.id << ": " << outcome(st);
      EXPECT_THAT(desk.lines(), ElementsAre("applescript " + expected)) << c.event.id;
    } else {
      // A rejected id fails with the error named in the case, whether it is too long or holds a
      // quote, a backslash, a guillemet, a control byte, NUL or non-ASCII text.
      EXPECT_EQ(outcome(st), expected) << c.event.id;
      EXPECT_THAT(desk.lines(), IsEmpty()) << c.event.id;
    }
  }
  // The 11-byte id fills the limit exactly. The prefix `tell application "Soundminer v7" to ` is
  // 36 bytes, «event SNDM is 12 and the id is 11, which makes 59. The » adds 2 for 61, and " 1"
  // brings it to 63, so one more id byte fails.
  EXPECT_EQ(event_script({"Ab c.-_=+!#", true}, '7')->size(), max_script_bytes);
}

// The script addresses "Soundminer v6" in all three machines: when version 6 runs, when it is only
// installed, and when no app is listed at all.
TEST(SoundminerEvents, VersionSixWhenSevenIsNotInstalled) {
  // Version 6 running, installed only, or not there either.
  for (const std::string& machine :
       {test::SoundminerMachine{.v7 = false}.fixture(),
        test::SoundminerMachine{.v7 = false, .running = false}.fixture(), std::string(R"({"apps": []})")}) {
    // A fresh desktop for each machine, so each case's journal holds only its own script.
    test::InstalledDesktop desk(machine);
    ASSERT_TRUE(run(Commands{Event{"orig", true}}));
    EXPECT_THAT(desk.lines(),
                ElementsAre("applescript tell application \"Soundminer v6\" to \u00abevent SNDMorig\u00bb 1"))
        << machine;
  }
}

}  // namespace
}  // namespace zimbrel::soundminer::soundminer
