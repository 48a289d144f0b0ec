#include "event_tap/socket/listen.hpp"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>

#include "base/error.hpp"
#include "base/folder_lock.hpp"
#include "base/log.hpp"
#include "base/path.hpp"
#include "base/unix_socket.hpp"

namespace zimbrel::event_tap::socket {

namespace {

// Asks the socket at `path` whether a listener answers, with one connect that never waits (on a
// listener whose queue is full, a waiting one would wait until the queue has room): nothing when
// one answers, taking the connection or too busy to queue it; else the connect's error,
// ConnectionRefused when nothing listens there.
Status knock(const std::string& path) {
  Result<int> fd = base::unix_socket::connect_nonblocking(path);
  if (fd) ::close(*fd);
  if (fd || fd.error() == Error::WouldBlock) return {};
  return fail(fd.error());
}

Result<int> listen_on(const std::string& path) {
  Result<int> fd = base::unix_socket::bind(path);
  if (!fd) return fd;
  // Owner only, before listen(): until then no client can connect.
  if (::chmod(path.c_str(), 0600) != 0 || ::listen(*fd, 128) != 0) {
    int err = errno;
    close_control_socket(*fd, path);
    return fail(error_from_errno(err));
  }
  return fd;
}

}  // namespace

void close_control_socket(int fd, const std::string& path) {
  ::close(fd);
  ::unlink(path.c_str());
}

ControlSocket open_control_socket(std::string_view support_dir, std::string* path_out) {
  // a. The support folder, one level; an existing one is fine.
  std::string dir(support_dir);
  if (::mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) {
    const Error e = error_from_errno(errno);
    log::level(log::Level::warning,
               fmt::format("no control socket: the folder {} cannot be created: error.{}", dir, error_name(e)));
    return {};
  }

  // One daemon per home: the folder's lock, held until the process ends. Another daemon holds it
  // whether or not it has a socket; one that could not take it (or an older build that takes
  // none) is told only by its socket answering (below).
  const Status locked = base::hold_folder_lock(dir);
  if (!locked && locked.error() == Error::WouldBlock) {
    log::failed("socket listen failed: ", Error::AddressInUse);
    return {.fd = std::nullopt, .other_daemon = true};
  }
  if (!locked) {
    log::level(
        log::Level::warning,
        fmt::format("the folder {} cannot be locked, so a second daemon for this home is kept away only while this "
                    "one answers on its socket: error.{}",
                    dir, error_name(locked.error())));
  }

  // b. The socket path.
  std::string path = base::join_path({dir, "zimbrel.sock"});
  if (path_out != nullptr) *path_out = path;

  // c. Clear a stale socket: only one that refuses a connection, lock or no lock, since what
  //    listens here need not hold the lock. One that answers is kept, and this daemon ends; one
  //    gone by the time it is asked has left the path free; anything else (not a socket, or a
  //    socket that cannot be asked) is left alone, and this daemon runs without a control
  //    socket.
  bool alive = false;
  std::optional<Error> unasked;  // why a socket found there could not be asked
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) {
    const Status answer = knock(path);
    alive = answer.has_value();
    if (!answer && answer.error() == Error::ConnectionRefused) {
      ::unlink(path.c_str());
    } else if (!answer && answer.error() != Error::FileNotFound) {
      unasked = answer.error();
    }
  }

  // d. Too long for the address.
  if (path.size() > max_socket_path) {
    log::level(log::Level::warning, fmt::format("no control socket: its path is {} bytes, longer than {}: {}",
                                                path.size(), max_socket_path, path));
    return {};
  }

  // e. Listen. A socket that could not be asked (one this user may not connect to, left by a
  //    daemon run as another user) is kept, and the line says why it could not be asked.
  if (unasked) {
    log::write(
        log::format("socket listen failed: the socket {} is kept: it cannot be asked whether a daemon "
                    "listens there: error.{}\n",
                    path, error_name(*unasked)));
    return {};
  }
  Result<int> fd = alive ? fail(Error::AddressInUse) : listen_on(path);
  if (!fd) {
    log::failed("socket listen failed: ", fd.error());
    return {.fd = std::nullopt, .other_daemon = alive};
  }
  return {.fd = *fd};
}

}  // namespace zimbrel::event_tap::socket
