// macOS and the BSDs offer no process-wide barrier to a program: its users fall back to full
// fences on both sides.
#include "base/os/process_barrier.hpp"

namespace zimbrel::base::os {

bool register_process_barrier() { return false; }

bool process_barrier() { return false; }

}  // namespace zimbrel::base::os
