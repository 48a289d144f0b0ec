// Time code: reading, printing, carrying, and the frame base of each session rate.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

#include "protools/selection.hpp"
#include "protools/timecode.hpp"
#include "support/outcome.hpp"

namespace {

using namespace zimbrel;
using protools::timecode::Timecode;

// Shows a time code as hours, minutes, seconds, frames and @fps, or else the error's text, so
// value and failure compare as one string. Frames go through fmt, which prints 4.0 as 4 and 4.5 as
// 4.5.
std::string show(const Result<Timecode>& t) {
  if (!t) return zimbrel::test::error_text(t.error());
  return std::to_string(t->hours) + " " + std::to_string(t->minutes) + " " + std::to_string(t->seconds) + " " +
         fmt::format("{}", t->frames) + " @" + std::to_string(t->fps);
}

// from_str splits at ':', zero-fills missing later parts and checks no ranges. The first three
// parts are signed 64-bit integers that allow single underscores between digits. Frames are a
// decimal that may take an exponent, but not underscores, hex, inf or nan. Surrounding blanks,
// empty parts and a ';' are InvalidCharacter. Too many digits, or an exponent too large, give
// Overflow.
TEST(Timecode, FromStr) {
  struct Case {
    const char* text;
    // When no rate is given, the parsed time code gets base 24.
    std::optional<std::int64_t> fps;
    const char* expected;
  };
  // clang-format off
  const Case cases[] = {
      {"01:02:03:04", 25, "1 2 3 4 @25"},
      {"01:02:03:04.50", 25, "1 2 3 4.5 @25"},
      {"01:02", 25, "1 2 0 0 @25"},
      {"01", 30, "1 0 0 0 @30"},
      {"01:02:03:04:77", 25, "1 2 3 4 @25"},
      {"01:02:03:04:xx:", 25, "1 2 3 4 @25"},        // parts after the fourth are not read
      {"25:61:99:40", 25, "25 61 99 40 @25"},         // no ranges, no carrying
      {"01:02:03:04", std::nullopt, "1 2 3 4 @24"},
      {"-01:+02:1_000:4e1", 24, "-1 2 1000 40 @24"},
      {"00:00:00:-1.25", 24, "0 0 0 -1.25 @24"},
      {"00:00:00:.5", 24, "0 0 0 0.5 @24"},
      {"00:00:00:7.", 24, "0 0 0 7 @24"},
      {"123:00:00:00", 24, "123 0 0 0 @24"},
      {"9223372036854775807:00", 24, "9223372036854775807 0 0 0 @24"},
      {"-9223372036854775808", 24, "-9223372036854775808 0 0 0 @24"},
      {"", 24, "error.InvalidCharacter"},
      {"01::03:04", 24, "error.InvalidCharacter"},
      {"01:02:03:", 24, "error.InvalidCharacter"},
      {"aa:00:00:00", 24, "error.InvalidCharacter"},
      {"00:00:10;12", 30, "error.InvalidCharacter"},   // a drop-frame ";" does not separate
      {"00:00:00;00:00", 30, "error.InvalidCharacter"},
      {" 01:02:03:04", 24, "error.InvalidCharacter"},
      {"01:02:03:04 ", 24, "error.InvalidCharacter"},
      {"1__0:00", 24, "error.InvalidCharacter"},
      {"_10:00", 24, "error.InvalidCharacter"},
      {"00:00:00:1_0", 24, "error.InvalidCharacter"},
      {"00:00:00:inf", 24, "error.InvalidCharacter"},
      {"00:00:00:nan", 24, "error.InvalidCharacter"},
      {"00:00:00:0x10", 24, "error.InvalidCharacter"},
      {"00:00:00:1e", 24, "error.InvalidCharacter"},
      {"00:00:00:.", 24, "error.InvalidCharacter"},
      {"12345678901234567890:00", 24, "error.Overflow"},   // 20 digits of hours
      {"99999999999999999999:00", 24, "error.Overflow"},
      {"9223372036854775808", 24, "error.Overflow"},
      {"00:00:00:1e999", 24, "error.Overflow"},
      {"aa:99999999999999999999", 24, "error.InvalidCharacter"},  // the first part that fails
  };
  // clang-format on
  for (const auto& c : cases) EXPECT_EQ(show(Timecode::from_str(c.text, c.fps)), c.expected) << c.text;
}

// Returns the printed text, or the error's text when to_str refuses the time code.
std::string print(const Timecode& t) {
  auto s = t.to_str();
  return s ? *s : zimbrel::test::error_text(s.error());
}

// to_str pads each field to two digits, letting hours and frames grow past them. Fractional frames
// are rounded to hundredths and left off when they round to zero. The carry has no wrap at 24
// hours: 23:59:59:29.9951 at 30 rounds to 30 frames and becomes 24:00:00:00. Negative fields and
// NaN frames are InvalidArgument.
TEST(Timecode, ToStr) {
  struct Case {
    Timecode t;
    const char* expected;
  };
  // clang-format off
  const Case cases[] = {
      {{1, 2, 3, 4.0, 25}, "01:02:03:04"},
      {{1, 2, 3, 4.25, 25}, "01:02:03:04.25"},
      {{1, 2, 3, 4.05, 25}, "01:02:03:04.05"},
      {{1, 2, 3, 4.5, 25}, "01:02:03:04.50"},
      {{1, 2, 3, 4.004, 25}, "01:02:03:04"},
      {{1, 2, 3, 4.125, 25}, "01:02:03:04.13"},      // halves round up
      {{123, 0, 0, 0.0, 24}, "123:00:00:00"},
      {{0, 0, 0, 110.0, 120}, "00:00:00:110"},
      {{0, 0, 0, 0.0, 24}, "00:00:00:00"},
      {{1, 0, 0, 4.996, 25}, "01:00:00:05"},         // hundredths of 100 carry into the frame
      {{0, 0, 59, 24.999, 25}, "00:01:00:00"},       // ... and onwards
      {{23, 59, 59, 29.9951, 30}, "24:00:00:00"},
      {{std::numeric_limits<std::int64_t>::max(), 59, 59, 29.999, 30}, "9223372036854775807:59:59:29.99"},
      {{-1, 0, 0, 0.0, 24}, "error.InvalidArgument"},
      {{0, 0, 0, -0.5, 24}, "error.InvalidArgument"},
      {{0, 0, 0, std::nan(""), 24}, "error.InvalidArgument"},
  };
  // clang-format on
  for (const auto& c : cases) EXPECT_EQ(print(c.t), c.expected) << show(c.t);
}

// Runs normalize on a copy and checks byte for byte that a failure leaves it as it was. Returns
// the error's text, or the carried fields on success.
std::string normalized(Timecode t) {
  const Timecode before = t;
  auto st = t.normalize();
  if (!st) {
    EXPECT_EQ(std::memcmp(&t, &before, sizeof t), 0) << "a failed normalize changed the time code";
    return zimbrel::test::error_text(st.error());
  }
  return show(t);
}

// normalize carries frames into seconds at the frame base, and seconds into minutes and minutes
// into hours at 60, borrowing for negative fields. For example, 00:00:10:52.5 at 25 holds 2 × 25 +
// 2.5 frames, so seconds become 12 and frames 2.5. 01:00:00:-50 borrows two seconds, then a minute
// and an hour, giving 00:59:58:00.
TEST(Timecode, Normalize) {
  // Infinite and NaN frames are InvalidNumber, while ±1e300 are finite and give Overflow. A base
  // of zero or below is InvalidArgument.
  constexpr double inf = std::numeric_limits<double>::infinity();
  // At the largest hour count, any further carry into hours overflows, as the case one frame past
  // 29 shows.
  constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
  struct Case {
    Timecode t;
    const char* expected;
  };
  // clang-format off
  const Case cases[] = {
      {{0, 0, 59, 25.0, 25}, "0 1 0 0 @25"},
      {{0, 0, 0, -1.0, 25}, "0 0 0 0 @25"},              // before zero: clamped
      {{23, 59, 59, 24.0, 24}, "24 0 0 0 @24"},          // no 24-hour wrap
      {{0, 0, 10, 52.5, 25}, "0 0 12 2.5 @25"},
      {{1, 0, 0, -0.5, 25}, "0 59 59 24.5 @25"},
      {{1, 0, 0, -50.0, 25}, "0 59 58 0 @25"},
      {{0, 0, 0, 1e6, 25}, "11 6 40 0 @25"},             // many frame bases at once
      {{0, 0, 0, 1e15 + 0.5, 25}, "11111111111 6 40 0.5 @25"},
      {{0, 119, 120, 0.0, 30}, "2 1 0 0 @30"},          // seconds, then minutes, carried
      {{0, -1, 0, 0.0, 30}, "0 0 0 0 @30"},
      {{2, -61, -1, 0.0, 30}, "0 58 59 0 @30"},
      {{5, 0, 0, 0.0, 30}, "5 0 0 0 @30"},
      {{max, 59, 59, 29.0, 30}, "9223372036854775807 59 59 29 @30"},
      {{max, 59, 59, 30.0, 30}, "error.Overflow"},
      {{0, 0, 0, 1e300, 25}, "error.Overflow"},
      {{0, 0, 0, -1e300, 25}, "error.Overflow"},
      {{0, 0, 0, inf, 25}, "error.InvalidNumber"},
      {{0, 0, 0, -inf, 25}, "error.InvalidNumber"},
      {{0, 0, 0, std::nan(""), 25}, "error.InvalidNumber"},
      {{0, 0, 0, 1.0, 0}, "error.InvalidArgument"},
      {{0, 0, 0, 1.0, -24}, "error.InvalidArgument"},
  };
  // clang-format on
  for (const auto& c : cases) EXPECT_EQ(normalized(c.t), c.expected) << show(c.t);
}

TEST(Timecode, FrameBaseOfEveryRate) {
  using R = ptsl::STCRate;
  // clang-format off
  const std::pair<R, std::int64_t> rates[] = {
      {R::Fps23976, 24}, {R::Fps24, 24}, {R::Fps25, 25},
      {R::Fps2997, 30}, {R::Fps2997Drop, 30}, {R::Fps30, 30}, {R::Fps30Drop, 30},
      {R::Fps47952, 48}, {R::Fps48, 48}, {R::Fps50, 50},
      {R::Fps5994, 60}, {R::Fps5994Drop, 60}, {R::Fps60, 60}, {R::Fps60Drop, 60},
      {R::Fps100, 100},
      {R::Fps11988, 120}, {R::Fps11988Drop, 120}, {R::Fps120, 120}, {R::Fps120Drop, 120},
  };
  // clang-format on
  for (const auto& [rate, base] : rates) EXPECT_EQ(protools::timecode::frame_base(rate), base);
  // Unknown has no frame base, so the result is nullopt rather than a number.
  EXPECT_EQ(protools::timecode::frame_base(R::Unknown), std::nullopt);
}

}  // namespace
