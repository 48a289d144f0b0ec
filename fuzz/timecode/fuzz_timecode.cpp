// Reads the input as time code text at a frame base taken from its first byte, then carries
// and prints what was read. A normalised time code is in range, prints, and reads back to
// itself within the printed hundredths of a frame.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "protools/timecode.hpp"

using zimbrel::protools::timecode::Timecode;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::int64_t fps = 1 + data[0] % 120;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  auto t = Timecode::from_str(text, fps);
  if (!t) return 0;
  if (!t->normalize()) return 0;
  if (t->frames < 0 || t->frames >= static_cast<double>(fps) || t->seconds < 0 || t->seconds >= 60 || t->minutes < 0 ||
      t->minutes >= 60 || t->hours < 0)
    std::abort();
  auto printed = t->to_str();
  if (!printed) std::abort();
  auto back = Timecode::from_str(*printed, fps);
  if (!back) std::abort();
  Timecode expected = *t;
  if (!back->normalize() || !expected.normalize()) std::abort();
  const double a = static_cast<double>(expected.hours) * 3600 + expected.minutes * 60 + expected.seconds;
  const double b = static_cast<double>(back->hours) * 3600 + back->minutes * 60 + back->seconds;
  const double diff = (b - a) * static_cast<double>(fps) + (back->frames - expected.frames);
  if (std::fabs(diff) > 0.0051 && a < 1e12) std::abort();
  return 0;
}
