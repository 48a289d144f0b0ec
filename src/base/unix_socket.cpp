/*
 * Fills a Unix-domain address from a path and opens close-on-exec stream sockets with it.
 * `connect`, `connect_nonblocking` and `bind` all go through `open_with`, differing only in the
 * step run on the new socket.
 */
#include "base/unix_socket.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

#include "base/os/cloexec_socket.hpp"

namespace zimbrel::base::unix_socket {

namespace {

// Runs `step` (connect or bind) on a new socket; the socket, or the step's error.
template <class Step>
Result<int> open_with(std::string_view path, Step step) {
  Result<Address> a = address(path);
  if (!a) return fail(a.error());
  int fd = os::socket_cloexec(AF_UNIX, SOCK_STREAM);
  if (fd < 0) return fail(error_from_errno(errno));
  if (step(fd, a->get(), a->length) != 0) {
    // Saved before close, which may change errno.
    const int err = errno;
    ::close(fd);
    return fail(error_from_errno(err));
  }
  return fd;
}

}  // namespace

Result<Address> address(std::string_view path) {
  Address a;
  // A path exactly as long as sun_path fits, left without a terminating NUL.
  if (path.size() > sizeof a.addr.sun_path) return fail(Error::NameTooLong);
  a.addr.sun_family = AF_UNIX;
  std::memcpy(a.addr.sun_path, path.data(), path.size());
  // The length counts the fields before the path plus the path's bytes only.
  a.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size());
  return a;
}

Result<int> connect(std::string_view path) { return open_with(path, ::connect); }

Result<int> connect_nonblocking(std::string_view path) {
  return open_with(path, [](int fd, const sockaddr* a, socklen_t length) {
    const int flags = ::fcntl(fd, F_GETFL);
    // A failed fcntl yields -1 with errno set, reported like a failed connect; on the non-blocking
    // socket a connect fails at once instead of waiting.
    return flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0 ? -1 : ::connect(fd, a, length);
  });
}

Result<int> bind(std::string_view path) { return open_with(path, ::bind); }

}  // namespace zimbrel::base::unix_socket
