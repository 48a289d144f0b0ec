#pragma once
// The `protools` branch of the interpreter.
#include "base/error.hpp"
#include "vocab/protools/protools.hpp"

namespace zimbrel::protools::protools {

// Carries out one Pro Tools command on the caller's thread.
Status run(const Commands& command);

}  // namespace zimbrel::protools::protools
