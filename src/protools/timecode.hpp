#pragma once
// Time code positions on the Pro Tools timeline, and their text.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.hpp"

namespace zimbrel::protools::timecode {

struct Timecode {
  std::int64_t hours = 0;
  std::int64_t minutes = 0;
  std::int64_t seconds = 0;
  double frames = 0.0;    // whole frames plus the sub-frame fraction
  std::int64_t fps = 24;  // the frame base: whole frames per second

  // Reads "HH:MM:SS:FF[.ff]" split at colons only (a ";" is an ordinary, invalid character):
  // parts 1-3 signed 64-bit integers (sign, digits, underscores between digits), part 4 a
  // decimal floating-point number, later parts ignored, missing parts 0. Nothing is checked
  // against ranges or carried. InvalidCharacter (an empty part, a character out of place)
  // or Overflow (an integer beyond 64 bits, frames beyond a double), from the first part
  // that fails. Without `fps` the frame base keeps its default.
  static Result<Timecode> from_str(std::string_view text, std::optional<std::int64_t> fps = std::nullopt);

  // "HH:MM:SS:FF", with ".hh" (hundredths of a frame, rounded half away from zero) when
  // they are not 0; every number at least two digits. Hundredths that round to 100 carry
  // into the next frame (.99 when the hours are at their limit). For time codes without negative fields and with finite
  // frames (else InvalidArgument); OutOfMemory when the text cannot be made.
  Result<std::string> to_str() const;

  // Carries frames into seconds (by the frame base), seconds into minutes and minutes into
  // hours, so that 0 <= frames < fps, 0 <= seconds < 60, 0 <= minutes < 60; a time before
  // zero becomes all zero (fps kept); hours have no upper bound. InvalidArgument for a frame
  // base below 1, InvalidNumber for frames that are not finite, Overflow when the hours do
  // not fit 64 bits; on an error the time code is unchanged.
  Status normalize();

  bool operator==(const Timecode&) const = default;
};

}  // namespace zimbrel::protools::timecode
