/*
 * Parses, formats and normalizes Timecode values. from_str splits hours:minutes:seconds:frames on
 * colons, reading three 64-bit integers and a decimal frame count. normalize carries frames into
 * seconds, seconds into minutes and minutes into hours, checking for overflow. to_str prints
 * two-digit fields plus hundredths of a frame, using normalize when rounding spills into the next
 * frame.
 */
#include "protools/timecode.hpp"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <new>

#include "config/number_text.hpp"

namespace zimbrel::protools::timecode {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Builds a signed 64-bit value from parse_integer_text's sign and magnitude. A negative magnitude
// may exceed the positive limit by one, so "-9223372036854775808" gives the minimum instead of
// Overflow.
Result<std::int64_t> read_integer(std::string_view text) {
  auto it = config::parse_integer_text(text);
  if (!it) return std::unexpected<Error>(it.error());
  constexpr auto max = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  if (it->negative) {
    if (it->magnitude > max + 1) return fail(Error::Overflow);
    return it->magnitude == max + 1 ? std::numeric_limits<std::int64_t>::min()
                                    : -static_cast<std::int64_t>(it->magnitude);
  }
  if (it->magnitude > max) return fail(Error::Overflow);
  return static_cast<std::int64_t>(it->magnitude);
}

// An optional sign, digits with an optional fraction after "." (at least one digit in all),
// an optional exponent.
Result<double> read_frames(std::string_view text) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const std::size_t mantissa = i;
  std::size_t digits = 0;
  while (i < text.size() && is_digit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && is_digit(text[i])) ++i, ++digits;
  }
  // The grammar is checked by hand before from_chars, which is handed the text after the sign. "."
  // and "" fail here, and "1e" fails at the exponent check.
  if (digits == 0) return fail(Error::InvalidCharacter);
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t exponent_digits = 0;
    while (i < text.size() && is_digit(text[i])) ++i, ++exponent_digits;
    if (exponent_digits == 0) return fail(Error::InvalidCharacter);
  }
  if (i != text.size()) return fail(Error::InvalidCharacter);
  double value = 0.0;
  const auto [end, ec] = std::from_chars(text.data() + mantissa, text.data() + text.size(), value);
  if (ec == std::errc::result_out_of_range) return fail(Error::Overflow);
  if (ec != std::errc() || end != text.data() + text.size()) return fail(Error::InvalidCharacter);
  return negative ? -value : value;
}

// a + b, or Overflow.
Status add(std::int64_t& a, std::int64_t b) {
  if (__builtin_add_overflow(a, b, &a)) return fail(Error::Overflow);
  return {};
}

// Carries `low` into `high` by `base`: low into [0, base).
Status carry(std::int64_t& low, std::int64_t& high, std::int64_t base) {
  // C++ division truncates toward zero, so a negative remainder borrows one from the quotient: low
  // -5 at base 60 gives q 0 and r -5, then r 55 and q -1.
  std::int64_t q = low / base;
  std::int64_t r = low % base;
  if (r < 0) {
    r += base;
    --q;
  }
  low = r;
  return add(high, q);
}

}  // namespace

Result<Timecode> Timecode::from_str(std::string_view text, std::optional<std::int64_t> fps) {
  Timecode t;
  t.fps = fps.value_or(24);
  // Fewer than four pieces leave the later fields untouched, so "01:02" sets only hours and
  // minutes. Text after a fourth colon is ignored because the loop stops after four pieces.
  std::int64_t* integers[] = {&t.hours, &t.minutes, &t.seconds};
  std::size_t start = 0;
  for (int part = 0; part < 4; ++part) {
    const std::size_t colon = text.find(':', start);
    const std::string_view piece = text.substr(start, colon == std::string_view::npos ? text.npos : colon - start);
    if (part < 3) {
      auto v = read_integer(piece);
      if (!v) return std::unexpected<Error>(v.error());
      *integers[part] = *v;
    } else {
      auto v = read_frames(piece);
      if (!v) return std::unexpected<Error>(v.error());
      t.frames = *v;
    }
    if (colon == std::string_view::npos) break;
    start = colon + 1;
  }
  return t;
}

Result<std::string> Timecode::to_str() const {
  if (hours < 0 || minutes < 0 || seconds < 0 || !std::isfinite(frames) || frames < 0)
    return fail(Error::InvalidArgument);
  // Frames at or above 2^63 are refused because the whole part is later cast to a 64-bit integer.
  if (frames >= 0x1p63) return fail(Error::Overflow);
  const double whole = std::trunc(frames);
  double hundredths = std::round((frames - whole) * 100.0);
  if (hundredths >= 100.0) {
    // Into the next frame; where that cannot be carried (the hours are at their limit),
    // the largest hundredths instead.
    Timecode next = *this;
    next.frames = whole + 1.0;
    // At 25 fps, 00:00:59:24.996 rounds to 100 hundredths and becomes frame 25, which normalize
    // carries to 00:01:00:00. A non-positive fps prints the next whole frame without carrying.
    if (next.fps <= 0 || next.normalize()) return next.to_str();
    hundredths = 99.0;
  }
  try {
    std::string out = fmt::format("{:02}:{:02}:{:02}:{:02}", hours, minutes, seconds, static_cast<std::int64_t>(whole));
    if (hundredths != 0.0) fmt::format_to(std::back_inserter(out), ".{:02}", static_cast<int>(hundredths));
    return out;
  } catch (const std::bad_alloc&) {
    return fail(Error::OutOfMemory);
  }
}

Status Timecode::normalize() {
  if (fps < 1) return fail(Error::InvalidArgument);
  if (!std::isfinite(frames)) return fail(Error::InvalidNumber);
  Timecode t = *this;
  const auto base = static_cast<double>(fps);
  // The whole frame bases in `frames`, taken out at once; the remainder is exact.
  double rest = std::fmod(t.frames, base);
  double bases = (t.frames - rest) / base;
  if (rest < 0) {
    rest += base;
    bases -= 1.0;
    // A tiny negative rest, such as -1e-17, plus the base rounds to exactly the base; counting it
    // as one more whole base keeps frames below the base.
    if (rest >= base) {  // a remainder too small to show beside the frame base
      rest = 0.0;
      bases += 1.0;
    }
  }
  if (!(bases >= -0x1p63 && bases < 0x1p63)) return fail(Error::Overflow);
  t.frames = rest == 0.0 ? 0.0 : rest;  // never -0
  if (auto st = add(t.seconds, static_cast<std::int64_t>(bases)); !st) return st;
  if (auto st = carry(t.seconds, t.minutes, 60); !st) return st;
  if (auto st = carry(t.minutes, t.hours, 60); !st) return st;
  // A time before zero clamps to 00:00:00:00 rather than failing.
  if (t.hours < 0) {
    t.hours = 0;
    t.minutes = 0;
    t.seconds = 0;
    t.frames = 0.0;
  }
  *this = t;
  return {};
}

}  // namespace zimbrel::protools::timecode
