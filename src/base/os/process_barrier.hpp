#pragma once
// The system's process-wide memory barrier, where it has one: one call that makes every thread
// of the process pass a full fence, so that threads on a hot path may skip their own.

namespace zimbrel::base::os {

// Registers the process for the barrier; false where the system has none or refuses it.
bool register_process_barrier();

// Runs the barrier (after registration); false when it did not run, with errno saying why.
bool process_barrier();

}  // namespace zimbrel::base::os
