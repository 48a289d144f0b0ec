/*
 * Takes a non-blocking exclusive flock on a folder and keeps its descriptor open for the rest of
 * the process.
 */
#include "base/folder_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

#include "base/unique_fd.hpp"

namespace zimbrel::base {

Status hold_folder_lock(const std::string& folder) {
  UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd) return fail(error_from_errno(errno));
  int done;
  do {
    done = ::flock(fd.get(), LOCK_EX | LOCK_NB);
  } while (done != 0 && errno == EINTR);
  if (done != 0) return fail(error_from_errno(errno));
  (void)fd.release();  // held, open, until the process ends
  return {};
}

}  // namespace zimbrel::base
