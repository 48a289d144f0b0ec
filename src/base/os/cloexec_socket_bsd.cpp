/*
 * These systems use the two-step portable forms, with the flag set after the call.
 */
#include "base/os/cloexec_socket.hpp"

namespace zimbrel::base::os {

int socket_cloexec(int domain, int type) { return portable::socket_cloexec(domain, type); }

int accept_cloexec(int listening) { return portable::accept_cloexec(listening); }

}  // namespace zimbrel::base::os
