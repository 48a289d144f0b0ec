#include "event_tap/socket/connection.hpp"

#include <poll.h>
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

Frame read_request(int fd, std::array<char, line_buffer_size>& buffer, std::chrono::milliseconds limit,
                   std::size_t used) {
  using clock = std::chrono::steady_clock;
  const auto deadline = clock::now() + limit;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
    if (left <= 0) return {Framing::drop, {}};
    pollfd p{fd, POLLIN, 0};
    int ready = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 1 << 30)));
    if (ready < 0) {
      if (errno == EINTR) continue;
      return {Framing::drop, {}};
    }
    if (ready == 0) return {Framing::drop, {}};
    ssize_t n = ::recv(fd, buffer.data() + used, buffer.size() - used, 0);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return {Framing::drop, {}};
    }
    std::string_view fresh{buffer.data() + used, static_cast<std::size_t>(n)};
    used += static_cast<std::size_t>(n);
    std::string_view received{buffer.data(), used};
    // Only the new bytes can hold the first newline.
    if (fresh.find('\n') != std::string_view::npos || n == 0 || used == buffer.size()) {
      Frame f = frame(received, n == 0);
      if (f.state != Framing::more) return f;
    }
  }
}

void write_reply(int fd, std::string_view text) {
  while (!text.empty()) {
    std::size_t piece = std::min(text.size(), line_buffer_size);
    ssize_t n = ::send(fd, text.data(), piece, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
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
