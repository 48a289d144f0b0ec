#include "event_tap/socket/connection.hpp"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "base/os/peer_uid.hpp"

namespace zimbrel::event_tap::socket {

bool peer_is_own_user(int fd) {
  const std::optional<uid_t> uid = base::os::peer_uid(fd);
  return uid && *uid == ::geteuid();
}

std::size_t write_reply_now(int fd, std::string_view text) {
  std::size_t sent = 0;
  while (sent < text.size()) {
    ssize_t n = ::send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno == EAGAIN || errno == EWOULDBLOCK ? sent : text.size();
    }
    sent += static_cast<std::size_t>(n);
  }
  return sent;
}

}  // namespace zimbrel::event_tap::socket
