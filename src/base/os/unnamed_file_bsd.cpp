/*
 * Stubs for systems without unnamed files: every call fails with EOPNOTSUPP.
 */
#include "base/os/unnamed_file.hpp"

#include <cerrno>

namespace zimbrel::base::os {

int open_unnamed(int) {
  errno = EOPNOTSUPP;
  return -1;
}

int name_unnamed(int, int, const char*) { return EOPNOTSUPP; }

}  // namespace zimbrel::base::os
