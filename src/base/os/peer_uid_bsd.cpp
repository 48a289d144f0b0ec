/*
 * getpeereid answers with the peer's user and group; only the user is returned, and none on
 * failure.
 */
#include "base/os/peer_uid.hpp"

#include <unistd.h>

namespace zimbrel::base::os {

std::optional<uid_t> peer_uid(int fd) {
  uid_t uid = 0;
  gid_t gid = 0;
  if (::getpeereid(fd, &uid, &gid) != 0) return std::nullopt;
  return uid;
}

}  // namespace zimbrel::base::os
