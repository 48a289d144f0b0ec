#pragma once
// Who is at the other end of a Unix-domain connection. Each system has its own call for it and
// POSIX has none.
#include <sys/types.h>

#include <optional>

namespace zimbrel::base::os {

// The user id the peer of the connected Unix-domain socket `fd` ran under when it connected;
// none when the system cannot say (not such a socket).
std::optional<uid_t> peer_uid(int fd);

}  // namespace zimbrel::base::os
