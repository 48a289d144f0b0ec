/*
 * Helpers for one client connection: a paced deadline for writing a reply, a same-user check of
 * the peer, and a send that never blocks.
 */
#include "event_tap/socket/connection.hpp"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "base/os/peer_uid.hpp"

namespace zimbrel::event_tap::socket {

std::chrono::steady_clock::time_point reply_deadline(std::chrono::steady_clock::time_point began,
                                                     std::chrono::steady_clock::time_point progressed,
                                                     std::size_t taken) {
  using std::chrono::steady_clock;
  // The moment `taken` stops being enough for the pace; never before the grace is over.
  const auto earned = std::chrono::duration_cast<steady_clock::duration>(
      std::chrono::duration<double>(static_cast<double>(taken) / static_cast<double>(reply_pace)));
  const steady_clock::time_point paced = began + std::max<steady_clock::duration>(reply_grace, earned);
  // The deadline is the earlier of two times. One is the last progress plus the grace. The other
  // is the start plus the longer of the grace and taken/reply_pace seconds, the time the bytes
  // taken so far have earned.
  return std::min(progressed + reply_grace, paced);
}

bool peer_is_own_user(int fd) {
  const std::optional<uid_t> uid = base::os::peer_uid(fd);
  // A peer whose uid cannot be read counts as another user.
  return uid && *uid == ::geteuid();
}

std::size_t write_reply_now(int fd, std::string_view text) {
  std::size_t sent = 0;
  while (sent < text.size()) {
    // MSG_NOSIGNAL turns a closed peer into an error return rather than a SIGPIPE.
    ssize_t n = ::send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0) {
      if (errno == EINTR) continue;
      // A full socket returns the bytes sent so far. Any other error reports the whole text as
      // sent, so the caller stops writing it.
      return errno == EAGAIN || errno == EWOULDBLOCK ? sent : text.size();
    }
    sent += static_cast<std::size_t>(n);
  }
  return sent;
}

}  // namespace zimbrel::event_tap::socket
