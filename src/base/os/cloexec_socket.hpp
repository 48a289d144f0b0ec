#pragma once
// Sockets that the programs the daemon starts (the desktop's `open`, scripts) do not inherit.
// Each call gives the new descriptor, or -1 with errno set.

namespace zimbrel::base::os {

// A new socket of `domain` and `type`.
int socket_cloexec(int domain, int type);

// The next connection waiting on the listening socket.
int accept_cloexec(int listening);

namespace portable {
// The same in two steps, the call and then the flag: a child started from another thread in
// between inherits the descriptor.
int socket_cloexec(int domain, int type);
int accept_cloexec(int listening);
}  // namespace portable

}  // namespace zimbrel::base::os
