#pragma once
// The one mapping from a target application to its bundle identifier.
#include "vocab/macos/actions.hpp"

namespace zimbrel::macos::actions {

// The bundle identifier of `app`, chosen at the moment of the call: Soundminer, RX and
// SpectraLayers take their newer identifier when that version is installed and the older one
// otherwise (nothing is cached); `None` is "". The result is a constant NUL-terminated string.
const char* bundle_id(App app);

}  // namespace zimbrel::macos::actions
