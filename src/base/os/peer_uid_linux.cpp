/*
 * Reads the peer's credentials by SO_PEERCRED; a failure, or an answer of another size, gives
 * none.
 */
#include "base/os/peer_uid.hpp"

#include <sys/socket.h>

namespace zimbrel::base::os {

std::optional<uid_t> peer_uid(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred) return std::nullopt;
  return cred.uid;
}

}  // namespace zimbrel::base::os
