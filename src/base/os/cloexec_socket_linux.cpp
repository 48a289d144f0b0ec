/*
 * Linux sets close-on-exec in the very call that makes the descriptor, so a child never sees it
 * unflagged.
 */
#include "base/os/cloexec_socket.hpp"

#include <sys/socket.h>

namespace zimbrel::base::os {

int socket_cloexec(int domain, int type) { return ::socket(domain, type | SOCK_CLOEXEC, 0); }

int accept_cloexec(int listening) { return ::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC); }

}  // namespace zimbrel::base::os
