// The request line of the control socket: framing, trimming and the order of decisions.
#include "event_tap/socket/request.hpp"

#include <gtest/gtest.h>

#include <string>

using namespace zimbrel::event_tap::socket;

namespace {

// The second argument is false, so the stream has not ended; a lone newline frames an empty line
// rather than a drop.
TEST(SocketFraming, TakesTheBytesBeforeTheFirstNewline) {
  Frame f = frame("LIST\nRUN x\n", false);
  EXPECT_EQ(f.state, Framing::line);
  EXPECT_EQ(f.line, "LIST");
  EXPECT_EQ(frame("\n", false).line, "");
}

// Once the stream has ended, bytes without a newline are served whole. An ended empty stream is
// dropped, and an open stream without a newline asks for more.
TEST(SocketFraming, EndOfStreamServesWhatArrivedAndDropsNothing) {
  Frame f = frame("LIST", true);
  EXPECT_EQ(f.state, Framing::line);
  EXPECT_EQ(f.line, "LIST");
  EXPECT_EQ(frame("", true).state, Framing::drop);
  EXPECT_EQ(frame("LIS", false).state, Framing::more);
}

// With a buffer of N bytes, N-1 characters plus the newline fill it exactly and frame as a line. N
// characters with no newline are dropped.
TEST(SocketFraming, ALineFillingTheBufferWithItsNewlineFitsOneMoreByteDrops) {
  std::string fits(line_buffer_size - 1, 'x');
  fits += '\n';
  EXPECT_EQ(frame(fits, false).state, Framing::line);
  EXPECT_EQ(frame(fits, false).line.size(), line_buffer_size - 1);
  std::string full(line_buffer_size, 'x');
  EXPECT_EQ(frame(full, false).state, Framing::drop);
  // A full buffer without a newline is too long, whether or not the stream ended there.
  EXPECT_EQ(frame(full, true).state, Framing::drop);
}

// Only spaces, CR and LF are stripped, and only at the ends, so tabs and inner double spaces stay.
TEST(SocketTrim, RemovesSpacesCarriageReturnsAndLineFeedsOnly) {
  EXPECT_EQ(trim("  LIST \r\n"), "LIST");
  EXPECT_EQ(trim("\r\n \r"), "");
  EXPECT_EQ(trim("\tLIST\t"), "\tLIST\t");
  EXPECT_EQ(trim("RUN  a b  "), "RUN  a b");
  EXPECT_EQ(trim(""), "");
}

// The argument is empty unless the verb is run or exec.
struct Case {
  const char* line;  // already trimmed
  Verb verb;
  const char* argument;
};

// Verbs are case-sensitive and must match exactly. The argument is everything after the single
// space following RUN or EXEC, so "RUN  x" keeps " x".
TEST(SocketDecide, FollowsTheOrderOfDecisions) {
  const Case cases[] = {
      {"LIST", Verb::list, ""},           {"SCHEMA", Verb::schema, ""},
      {"list", Verb::bad_request, ""},    {"LIST x", Verb::bad_request, ""},
      {"", Verb::bad_request, ""},        {"RUN", Verb::bad_request, ""},
      {"RU", Verb::bad_request, ""},      {"RUN x", Verb::run, "x"},
      {"RUN  x", Verb::run, " x"},        {"RUN Save Session", Verb::run, "Save Session"},
      {"RUNx", Verb::bad_request, ""},    {"run x", Verb::bad_request, ""},
      {"EXEC", Verb::bad_request, ""},    {"EXECx", Verb::bad_request, ""},
      {"EXEC {}", Verb::exec, "{}"},      {"EXEC  {\"config\":\"Reload\"}", Verb::exec, " {\"config\":\"Reload\"}"},
      {"SCHEMAS", Verb::bad_request, ""},
  };
  for (const Case& c : cases) {
    Request r = decide(c.line);
    EXPECT_EQ(r.verb, c.verb) << c.line;
    EXPECT_EQ(r.argument, c.argument) << c.line;
  }
}

// Trimming first leaves a bare "RUN" with no argument.
TEST(SocketDecide, TrimmingFirstTurnsRunWithTrailingSpacesIntoABadRequest) {
  EXPECT_EQ(decide(trim("RUN    \n")).verb, Verb::bad_request);
  EXPECT_EQ(decide(trim("LIST\r\n")).verb, Verb::list);
}

}  // namespace
