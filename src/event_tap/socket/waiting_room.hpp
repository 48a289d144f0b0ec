#pragma once
// The control socket's connections that are still sending their request line, held together
// on the server thread and watched in its one poll, so that a client that is slow (or silent)
// costs a descriptor and a few bytes rather than a thread. Their number is bounded: a newcomer
// past the bound closes the connection that has waited longest, so no single client can use up
// the daemon's descriptors by connecting and saying nothing.
#include <poll.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zimbrel::event_tap::socket {

// The most connections that wait for their line at once.
inline constexpr std::size_t waiting_limit = 256;

class WaitingRoom {
 public:
  using Clock = std::chrono::steady_clock;
  // Called with a connection whose line is whole, and the line; the connection is then the
  // callee's to answer and close.
  using Serve = std::function<void(int fd, std::string_view line)>;

  explicit WaitingRoom(std::size_t capacity = waiting_limit) : capacity_(capacity) {}
  WaitingRoom(const WaitingRoom&) = delete;
  WaitingRoom& operator=(const WaitingRoom&) = delete;
  ~WaitingRoom();

  // Takes a connection that has sent `received` so far (no whole line), to be served by
  // `deadline` or closed. When the room is full, the connection that has waited longest is
  // closed without a reply first.
  void add(int fd, std::string_view received, Clock::time_point deadline);

  std::size_t size() const { return waiting_.size(); }

  // Appends one entry per waiting connection to `polled`, for `poll`.
  void watch(std::vector<pollfd>& polled) const;

  // The earliest deadline of the waiting connections; none when the room is empty.
  std::optional<Clock::time_point> next_deadline() const;

  // After `poll`: `ready` holds the entries that `watch` appended, in the same order, with
  // their events. Reads what each ready connection sent; a whole line goes to `serve`; a
  // connection that ended its stream without a byte, sent more than a line's room without a
  // newline, failed, or is still waiting at `now` past its deadline is closed without a reply.
  // Returns how many connections left the room.
  std::size_t step(const pollfd* ready, Clock::time_point now, const Serve& serve);

 private:
  struct Waiting {
    int fd;
    Clock::time_point deadline;
    std::string received;  // the bytes of the line so far
  };
  // Reads what `w` sent; true when it left the room (served or closed).
  bool read_from(Waiting& w, const Serve& serve);

  std::size_t capacity_;
  std::vector<Waiting> waiting_;  // in order of arrival: the same bound for all, so also of deadline
};

}  // namespace zimbrel::event_tap::socket
