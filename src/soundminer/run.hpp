#pragma once
// The `soundminer` branch of the interpreter.
#include "base/error.hpp"
#include "vocab/soundminer/soundminer.hpp"

namespace zimbrel::soundminer::soundminer {

// Carries out one Soundminer command on the caller's thread.
Status run(const Commands& command);

}  // namespace zimbrel::soundminer::soundminer
