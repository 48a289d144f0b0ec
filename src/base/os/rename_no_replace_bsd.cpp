#include "base/os/rename_no_replace.hpp"

#include <stdio.h>

#include <cerrno>

namespace zimbrel::base::os {

#if defined(__APPLE__)
// The system's exclusive rename, in one step, for folders as well as files; a file system
// that cannot do it takes the portable road.
int rename_no_replace(int from_dir, const char* from, int to_dir, const char* to) {
  if (::renameatx_np(from_dir, from, to_dir, to, RENAME_EXCL) == 0) return 0;
  if (errno != ENOTSUP && errno != EOPNOTSUPP) return errno;
  return portable::rename_no_replace(from_dir, from, to_dir, to);
}
#else
// The BSDs have no exclusive rename: a link and an unlink, for files only.
int rename_no_replace(int from_dir, const char* from, int to_dir, const char* to) {
  return portable::rename_no_replace(from_dir, from, to_dir, to);
}
#endif

}  // namespace zimbrel::base::os
