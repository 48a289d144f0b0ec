#pragma once
// Unix-domain stream sockets by path: the one place that fills a socket address. Used by the
// control socket, the simulated desktop's socket, their clients, the tests and the benches.
// Every descriptor is opened close-on-exec.
#include <sys/socket.h>
#include <sys/un.h>

#include <string_view>

#include "base/error.hpp"

namespace zimbrel::base::unix_socket {

// The address of `path` and its length (the path without a terminating NUL, so a path may fill
// the whole path field); NameTooLong when it does not fit.
struct Address {
  sockaddr_un addr{};
  socklen_t length = 0;
  const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&addr); }
};
Result<Address> address(std::string_view path);

// A stream socket connected to `path`.
Result<int> connect(std::string_view path);

// The same with one connect that never waits, on a non-blocking socket: where `connect` would
// wait (a listener whose queue is full), WouldBlock.
Result<int> connect_nonblocking(std::string_view path);

// A stream socket bound to `path`, not yet listening (the caller may set the file's mode
// first).
Result<int> bind(std::string_view path);

}  // namespace zimbrel::base::unix_socket
