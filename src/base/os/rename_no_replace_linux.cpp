#include "base/os/rename_no_replace.hpp"

#include <fcntl.h>
#include <stdio.h>

#include <cerrno>

namespace zimbrel::base::os {

// The exclusive rename in one step; file systems without it take the portable road.
int rename_no_replace(int from_dir, const char* from, int to_dir, const char* to) {
  if (::renameat2(from_dir, from, to_dir, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errno;
  return portable::rename_no_replace(from_dir, from, to_dir, to);
}

}  // namespace zimbrel::base::os
