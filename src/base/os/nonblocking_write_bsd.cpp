#include "base/os/nonblocking_write.hpp"

namespace zimbrel::base::os {

// macOS and the BSDs have no /proc/self/fd, and /dev/fd/N gives the very description that N has
// (with its flags, which are everyone's), not one of the caller's own. So only what cannot wait
// as it is gets written: a regular file, a socket, /dev/null, a descriptor non-blocking already.
// A blocking pipe or terminal gets nothing: what would be written stays with the caller (a queue
// keeps it for its thread).
NonblockingWriter nonblocking_writer(int fd) noexcept { return portable::nonblocking_writer(fd); }

}  // namespace zimbrel::base::os
