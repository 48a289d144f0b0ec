#include "event_tap/socket/waiting_room.hpp"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "event_tap/socket/request.hpp"

namespace zimbrel::event_tap::socket {

WaitingRoom::~WaitingRoom() {
  for (const Waiting& w : waiting_) ::close(w.fd);
}

void WaitingRoom::add(int fd, std::string_view received, Clock::time_point deadline) {
  if (capacity_ == 0) {
    ::close(fd);
    return;
  }
  if (waiting_.size() >= capacity_) {
    ::close(waiting_.front().fd);
    waiting_.erase(waiting_.begin());
  }
  waiting_.push_back({fd, deadline, std::string(received)});
}

void WaitingRoom::watch(std::vector<pollfd>& polled) const {
  for (const Waiting& w : waiting_) polled.push_back({w.fd, POLLIN, 0});
}

std::optional<WaitingRoom::Clock::time_point> WaitingRoom::next_deadline() const {
  if (waiting_.empty()) return std::nullopt;
  return waiting_.front().deadline;
}

bool WaitingRoom::read_from(Waiting& w, const Serve& serve) {
  std::array<char, line_buffer_size> buffer;
  std::size_t used = w.received.size();
  std::memcpy(buffer.data(), w.received.data(), used);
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
    if (f.state == Framing::line) {
      serve(w.fd, f.line);
      return true;
    }
    if (f.state == Framing::drop) {
      ::close(w.fd);
      return true;
    }
  }
  w.received.assign(buffer.data(), used);
  return false;
}

std::size_t WaitingRoom::step(const pollfd* ready, Clock::time_point now, const Serve& serve) {
  const std::size_t before = waiting_.size();
  std::size_t kept = 0;
  for (std::size_t i = 0; i < before; ++i) {
    Waiting& w = waiting_[i];
    if (ready[i].revents != 0 && read_from(w, serve)) continue;
    if (w.deadline <= now) {  // not done by its bound: closed without a reply
      ::close(w.fd);
      continue;
    }
    if (kept != i) waiting_[kept] = std::move(w);
    ++kept;
  }
  waiting_.erase(waiting_.begin() + static_cast<std::ptrdiff_t>(kept), waiting_.end());
  return before - kept;
}

}  // namespace zimbrel::event_tap::socket
