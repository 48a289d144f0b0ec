// The system's process-wide barrier as a machine whose registration succeeds but whose every
// barrier call then fails. Linked ahead of the daemon's libraries, it stands in for the real
// one: the hazard slots must then order readers and writers without it.
#include "base/os/process_barrier.hpp"

namespace zimbrel::base::os {

bool register_process_barrier() { return true; }

bool process_barrier() { return false; }

}  // namespace zimbrel::base::os
