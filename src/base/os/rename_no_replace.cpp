/*
 * A hard link claims the new name and fails with EEXIST if it is taken; the old name is removed
 * only afterwards.
 */
#include "base/os/rename_no_replace.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace zimbrel::base::os::portable {

int rename_no_replace(int from_dir, const char* from, int to_dir, const char* to) {
  if (::linkat(from_dir, from, to_dir, to, 0) != 0) return errno;
  if (::unlinkat(from_dir, from, 0) != 0) return errno;
  return 0;
}

}  // namespace zimbrel::base::os::portable
