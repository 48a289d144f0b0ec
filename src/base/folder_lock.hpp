#pragma once
// An exclusive lock on a folder, held until the process ends, however it ends: the system lets
// it go with the process, so a lock is never left behind by a crash or a kill.
#include <string>

#include "base/error.hpp"

namespace zimbrel::base {

// Takes the lock on `folder` itself (flock), or says why not: WouldBlock while another process
// holds it, another error when it cannot be taken at all. Its descriptor is closed on exec, so
// a program the process starts never holds it on.
Status hold_folder_lock(const std::string& folder);

}  // namespace zimbrel::base
