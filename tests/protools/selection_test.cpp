// The timeline selection read from and written to a fake scripting service: the requests in
// order and their exact bodies.
#include <gtest/gtest.h>

#include <string>

#include "protools/fake_service.hpp"
#include "protools/selection.hpp"
#include "support/stderr_capture.hpp"

namespace {

using namespace zimbrel;
using protools::timecode::Selection;
using protools::timecode::Timecode;

// The rate reply (38) is set up first, then the selection in time code (82). get() sends them in
// that order, and set() adds a single 81 built from in and out.
TEST(Selection, GetThenSetSendsExactlyTheseRequests) {
  test::FakeService service;
  ASSERT_TRUE(service.running());
  service.reply_file(38, "timecode_rate.json");
  service.reply_file(82, "selection_timecode.json");

  auto selection = Selection::get();
  ASSERT_TRUE(selection.has_value()) << error_name(selection.error());
  // At 29.97 drop-frame (as the service spells it) the frame base is 30; nothing is normalised.
  EXPECT_EQ(selection->in, (Timecode{1, 0, 0, 0.0, 30}));
  EXPECT_EQ(selection->out, (Timecode{1, 0, 10, 0.0, 30}));

  std::string printed;
  {
    test::StderrCapture err;
    // set() prints its in and out on stderr as st and et, and the capture collects them.
    ASSERT_TRUE(selection->set().has_value());
    printed = err.text();
  }
  EXPECT_EQ(printed, "set_sel: st=01:00:00:00 et=01:00:10:00\n");
  // The in time fills play start, in and pre-roll start, and the out time fills out and post-roll
  // stop, with both rolls disabled.
  EXPECT_EQ(service.bodies(),
            "38 {}\n"
            "82 {\"location_type\":\"TLType_TimeCode\"}\n"
            "81 {\"play_start_marker_time\":\"01:00:00:00\",\"in_time\":\"01:00:00:00\",\"out_time\":\"01:00:10:00\","
            "\"pre_roll_start_time\":\"01:00:00:00\",\"post_roll_stop_time\":\"01:00:10:00\","
            "\"pre_roll_enabled\":\"TBool_False\",\"post_roll_enabled\":\"TBool_False\","
            "\"update_video_to\":\"TUVideo_In\",\"propagate_to_satellites\":\"TBool_False\","
            "\"location_type\":\"TLType_TimeCode\"}\n");
}

TEST(Selection, SetWritesHundredthsAndMovedEdges) {
  test::FakeService service;
  ASSERT_TRUE(service.running());
  // In is 00:59:59:29.5 at base 30. One more frame makes 30.5, which normalize carries: frames
  // become 0.5, and seconds 60 roll into minute 60 and then hour 1, giving 01:00:00:00.5.
  Selection s{{0, 59, 59, 29.5, 30}, {1, 0, 0, 2.0, 30}};
  s.in.frames += 1.0;
  ASSERT_TRUE(s.in.normalize().has_value());
  std::string printed;
  {
    test::StderrCapture err;
    ASSERT_TRUE(s.set().has_value());
    printed = err.text();
  }
  // The half frame is written as hundredths (.50), while out keeps whole frames and prints without
  // a fraction.
  EXPECT_EQ(printed, "set_sel: st=01:00:00:00.50 et=01:00:00:02\n");
}

// Each case answers or refuses 38 and 82. get() stops at the first failing step, so a rate that
// fails is never followed by 82. A refused request appears twice in the log, so it was sent a
// second time before get() gave up.
TEST(Selection, GetFailures) {
  test::FakeService service;
  ASSERT_TRUE(service.running());
  struct Case {
    const char* what;
    const char* rate;       // reply to 38, or nullptr for an error reply
    const char* selection;  // reply to 82, or nullptr for an error reply
    const char* expected;
    const char* requests;  // the commands sent
  };
  // clang-format off
  const Case cases[] = {
      {"unknown rate", R"({"current_setting":"STCRate_Unknown"})", "{}", "UnknownTimecodeRate", "38"},
      {"no rate", R"({"possible_settings":[]})", "{}", "MissingField", "38"},
      {"rate refused", nullptr, "{}", "PtCommandFailed", "38 38"},
      {"no in time", R"({"current_setting":3})", R"({"out_time":"01:00:00:00"})", "MissingField", "38 82"},
      {"no out time", R"({"current_setting":3})", R"({"in_time":"01:00:00:00"})", "MissingField", "38 82"},
      {"drop-frame text", R"({"current_setting":3})", R"({"in_time":"01:00:00;00","out_time":"01:00:00:00"})",
       "InvalidCharacter", "38 82"},
      {"selection refused", R"({"current_setting":3})", nullptr, "PtCommandFailed", "38 82 82"},
      {"pre-roll as a value name", R"({"current_setting":3})",
       R"({"in_time":"01:00:00:00","out_time":"01:00:00:00","pre_roll_enabled":"TBool_False"})",
       "UnexpectedToken", "38 82"},
  };
  // clang-format on
  for (const auto& c : cases) {
    service.reset();
    if (c.rate)
      service.reply(38, c.rate);
    else
      service.refuse(38);
    if (c.selection)
      service.reply(82, c.selection);
    else
      service.refuse(82);
    // Declared outside the capture's scope so the result outlives the capture.
    Result<Selection> r;
    {
      test::StderrCapture err;
      r = Selection::get();
      // Only a refused reply is checked for a PTSL error line on stderr.
      if (!c.rate || !c.selection) {
        EXPECT_NE(err.text().find("PTSL error ("), std::string::npos) << c.what;
      }
    }
    ASSERT_FALSE(r.has_value()) << c.what;
    EXPECT_EQ(error_name(r.error()), c.expected) << c.what;
    EXPECT_EQ(service.commands(), c.requests) << c.what;
  }
}

// widen first snaps each edge to the nearest whole frame when asked, then moves in down and out up
// by `frames` (a negative count narrows) and carries. In case one, in 01:00:00:00.4 snaps to 00
// and one frame earlier borrows to 00:59:59:29. Out 01:00:10:28.5 snaps to 29, and one more frame
// reaches 30, carrying to 01:00:11:00.
TEST(Selection, WidenSnapsThenMovesEachEdgeAndCarries) {
  struct Case {
    const char* what;
    Selection from;
    bool snap;
    double frames;
    Selection to;
  };
  const Case cases[] = {
      {"snapped, one frame out across a second on both sides",
       {{1, 0, 0, 0.4, 30}, {1, 0, 10, 28.5, 30}},
       true,
       1,
       {{0, 59, 59, 29, 30}, {1, 0, 11, 0, 30}}},
      {"unsnapped, two frames in",
       {{1, 0, 0, 2.5, 30}, {1, 0, 0, 9.25, 30}},
       false,
       -2,
       {{1, 0, 0, 4.5, 30}, {1, 0, 0, 7.25, 30}}},
      {"snapped only", {{0, 0, 1, 3.5, 24}, {0, 0, 2, 3.49, 24}}, true, 0, {{0, 0, 1, 4, 24}, {0, 0, 2, 3, 24}}},
      {"out before zero", {{0, 0, 0, 0.2, 24}, {0, 0, 0, 5, 24}}, true, 1, {{0, 0, 0, 0, 24}, {0, 0, 0, 6, 24}}},
  };
  // In the last case, in snaps to 0 and one frame earlier stays at zero, while out goes from 5 to
  // 6.
  for (const auto& c : cases) {
    Selection s = c.from;
    ASSERT_TRUE(s.widen(c.snap, c.frames).has_value()) << c.what;
    EXPECT_EQ(s, c.to) << c.what;
  }
  // A frame base of zero is refused with InvalidArgument.
  Selection bad{{0, 0, 0, 1, 0}, {0, 0, 0, 2, 0}};
  EXPECT_EQ(bad.widen(false, 1).error(), Error::InvalidArgument);
}

}  // namespace
