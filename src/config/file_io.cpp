/*
 * Small POSIX helpers for the configuration store. A folder is opened once, and its descriptor is
 * the base for the fstatat and openat calls, so names are looked up inside that folder. A whole
 * file is read, or bytes are written with retries. A failing system call is turned into an Error
 * from errno.
 */
#include "config/file_io.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace zimbrel::config::file_io {

Status open_dir(std::string_view path, base::UniqueFd& out) {
  const std::string p(path);
  // O_DIRECTORY makes a path that names anything but a folder fail here with the system's error,
  // before any *at call uses it.
  const int fd = ::open(p.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return fail(error_from_errno(errno));
  out.reset(fd);
  return {};
}

bool exists_in(const base::UniqueFd& dir, const char* name) {
  struct stat st;
  // AT_SYMLINK_NOFOLLOW tests the link entry itself, which is why a dangling link counts as
  // existing.
  return ::fstatat(dir.get(), name, &st, AT_SYMLINK_NOFOLLOW) == 0;
}

Status read_regular(const base::UniqueFd& dir, const char* name, std::string& text) {
  text.clear();
  const base::UniqueFd file(::openat(dir.get(), name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!file) return fail(error_from_errno(errno));
  struct stat st;
  if (::fstat(file.get(), &st) != 0) return fail(error_from_errno(errno));
  if (S_ISDIR(st.st_mode)) return fail(Error::IsDir);
  if (!S_ISREG(st.st_mode)) return fail(Error::NotRegularFile);
  try {
    // The size is only a capacity hint: the loop reads until read returns 0, so a file that
    // changes size meanwhile is still read to its end.
    text.reserve(static_cast<std::size_t>(st.st_size));
    char buf[65536];
    for (;;) {
      const ssize_t n = ::read(file.get(), buf, sizeof buf);
      if (n < 0) {
        if (errno == EINTR) continue;
        const int err = errno;
        text.clear();
        return fail(error_from_errno(err));
      }
      if (n == 0) return {};
      text.append(buf, static_cast<std::size_t>(n));
    }
  } catch (const std::bad_alloc&) {
    text.clear();
    return fail(Error::OutOfMemory);
  }
}

Status write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(error_from_errno(errno));
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

}  // namespace zimbrel::config::file_io
