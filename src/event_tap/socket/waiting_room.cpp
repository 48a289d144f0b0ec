/*
 * Holds accepted connections that are still sending their line or still taking their reply, and
 * moves them on each loop turn. The caller appends pollfds with watch, polls, then hands step the
 * matching slice; step pairs entry i with waiting_[i], so nothing may be added between the two
 * calls. Order is arrival order throughout, because appends, erases and compaction all keep it.
 */
#include "event_tap/socket/waiting_room.hpp"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <new>
#include <utility>

#include "event_tap/socket/connection.hpp"
#include "event_tap/socket/request.hpp"

namespace zimbrel::event_tap::socket {

// Holding a connection never allocates: the room's places are taken when it is made.
WaitingRoom::WaitingRoom(std::size_t capacity) : capacity_(capacity) { waiting_.reserve(capacity); }

WaitingRoom::~WaitingRoom() {
  for (const Waiting& w : waiting_) ::close(w.fd);
}

// When the room is full, the earliest connection still sending its line is closed first; only when
// every one is replying does the earliest reply give way. The result is false only for a room of
// capacity zero.
bool WaitingRoom::make_room() {
  if (capacity_ == 0) return false;
  if (waiting_.size() >= capacity_) {
    auto gives_way = std::find_if(waiting_.begin(), waiting_.end(), [](const Waiting& w) { return !w.replying; });
    if (gives_way == waiting_.end()) gives_way = waiting_.begin();
    ::close(gives_way->fd);
    waiting_.erase(gives_way);
  }
  return true;
}

// The bytes are copied before room is made, so a failed allocation never evicts another connection
// for nothing.
void WaitingRoom::add(int fd, std::string_view received, Clock::time_point arrived) {
  std::string line;
  try {
    line.assign(received);
  } catch (const std::bad_alloc&) {
    ::close(fd);
    return;
  }
  if (!make_room()) {
    ::close(fd);
    return;
  }
  waiting_.push_back({fd, arrived, arrived + request_time_limit, std::move(line)});
}

void WaitingRoom::reply(int fd, Reply text, Clock::time_point now) {
  const std::size_t sent = write_reply_now(fd, text.text());
  // A reply the kernel took whole is done at once; only the remainder of a partly taken reply
  // waits here, its pace counted from now.
  if (sent == text.text().size() || !make_room()) {
    ::close(fd);
    return;
  }
  waiting_.push_back({fd, now, reply_deadline(now, now, sent), {}, std::move(text), sent, true});
}

void WaitingRoom::watch(std::vector<pollfd>& polled) const {
  for (const Waiting& w : waiting_) polled.push_back({w.fd, static_cast<short>(w.replying ? POLLOUT : POLLIN), 0});
}

std::optional<WaitingRoom::Clock::time_point> WaitingRoom::next_deadline() const {
  if (waiting_.empty()) return std::nullopt;
  return std::min_element(waiting_.begin(), waiting_.end(),
                          [](const Waiting& a, const Waiting& b) { return a.deadline < b.deadline; })
      ->deadline;
}

// Returns true when the connection leaves the room (line handed over or closed); false keeps it
// with the bytes read so far. The stored bytes are always fewer than the buffer, since frame drops
// a full one, so each recv has room.
bool WaitingRoom::read_from(Waiting& w, std::vector<Line>& lines) {
  std::array<char, line_buffer_size> buffer;
  std::size_t used = w.line.size();
  std::memcpy(buffer.data(), w.line.data(), used);
  for (;;) {
    const ssize_t n = ::recv(w.fd, buffer.data() + used, buffer.size() - used, MSG_DONTWAIT);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) break;
      ::close(w.fd);
      return true;
    }
    used += static_cast<std::size_t>(n);
    const Frame f = frame({buffer.data(), used}, n == 0);
    // At the end of the stream frame never answers "more", so this loop ends.
    if (f.state == Framing::more) continue;
    if (f.state == Framing::line) {
      try {
        lines.push_back({w.fd, std::string(f.line)});
        return true;
      } catch (const std::bad_alloc&) {
      }
    }
    ::close(w.fd);  // dropped, or no memory to answer it
    return true;
  }
  try {
    w.line.assign(buffer.data(), used);
  } catch (const std::bad_alloc&) {
    ::close(w.fd);
    return true;
  }
  return false;
}

bool WaitingRoom::send_to(Waiting& w, Clock::time_point now) {
  const std::string_view text = w.reply.text();
  // The deadline moves only when bytes were taken; a turn with no progress leaves the old deadline
  // in force.
  if (const std::size_t taken = write_reply_now(w.fd, text.substr(w.sent)); taken > 0) {
    w.sent += taken;
    w.deadline = reply_deadline(w.since, now, w.sent);
  }
  if (w.sent < text.size()) return false;
  ::close(w.fd);
  return true;
}

std::size_t WaitingRoom::step(const pollfd* ready, Clock::time_point now, std::vector<Line>& lines) {
  const std::size_t before = waiting_.size();
  std::size_t kept = 0;
  for (std::size_t i = 0; i < before; ++i) {
    Waiting& w = waiting_[i];
    if (ready[i].revents != 0 && (w.replying ? send_to(w, now) : read_from(w, lines))) continue;
    if (w.deadline <= now) {  // not done by its bound: closed
      ::close(w.fd);
      continue;
    }
    if (kept != i) waiting_[kept] = std::move(w);
    ++kept;
  }
  waiting_.erase(waiting_.begin() + static_cast<std::ptrdiff_t>(kept), waiting_.end());
  // The count of connections that left, which the server takes as descriptors freed for accepting.
  return before - kept;
}

}  // namespace zimbrel::event_tap::socket
