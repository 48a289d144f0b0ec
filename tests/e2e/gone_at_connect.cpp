// Preloaded into the daemon by a start-up test: the first connect to the Unix socket path named
// by ZIMBREL_TEST_GONE_AT_CONNECT removes that path just before it is made, as another program
// removing the socket between the daemon's look at the path and its connect would.
#include <dlfcn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

extern "C" int connect(int fd, const sockaddr* address, socklen_t length) {
  using Connect = int (*)(int, const sockaddr*, socklen_t);
  static const auto next = reinterpret_cast<Connect>(::dlsym(RTLD_NEXT, "connect"));
  static std::atomic<bool> removed{false};
  const char* gone = std::getenv("ZIMBREL_TEST_GONE_AT_CONNECT");
  if (gone != nullptr && address != nullptr && address->sa_family == AF_UNIX &&
      std::strncmp(reinterpret_cast<const sockaddr_un*>(address)->sun_path, gone, sizeof(sockaddr_un::sun_path)) == 0 &&
      !removed.exchange(true)) {
    ::unlink(gone);
  }
  return next(fd, address, length);
}
