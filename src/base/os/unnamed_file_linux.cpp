#include "base/os/unnamed_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace zimbrel::base::os {

int open_unnamed(int folder) {
  const int fd = ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  // Kernels and file systems without unnamed files answer with one of these.
  if (fd < 0 && (errno == EISDIR || errno == EINVAL)) errno = EOPNOTSUPP;
  return fd;
}

int name_unnamed(int fd, int folder, const char* name) {
  // Linking the descriptor itself (AT_EMPTY_PATH) needs a privilege; its entry under /proc
  // does not.
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  return ::linkat(AT_FDCWD, self.c_str(), folder, name, AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
}

}  // namespace zimbrel::base::os
