/*
 * Renames without replacing: the exclusive rename where kernel and file system have it, else a
 * link and then an unlink.
 */
#include "base/rename_no_replace.hpp"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>

namespace zimbrel::base {

int rename_no_replace(int from_dir, const char* from, int to_dir, const char* to) {
  if (::renameat2(from_dir, from, to_dir, to, RENAME_NOREPLACE) == 0) return 0;
  // These errors mean the exclusive rename is unavailable; any other, EEXIST included, is the
  // answer itself.
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errno;
  if (::linkat(from_dir, from, to_dir, to, 0) != 0) return errno;
  if (::unlinkat(from_dir, from, 0) != 0) return errno;
  return 0;
}

}  // namespace zimbrel::base
