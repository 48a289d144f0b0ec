#pragma once
// The control socket's connections that wait on their client, held together on the server thread
// and watched in its one poll, so that a client that is slow (or silent) costs a descriptor and
// its bytes rather than a thread: those still sending their request line, and those whose reply
// the client has not taken whole yet. Each has one deadline for what it waits for, after which
// it is closed. Their number is bounded: a newcomer past the bound closes the connection that
// has waited longest, so no single client can use up the daemon's descriptors by connecting and
// saying (or reading) nothing.
#include <poll.h>

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zimbrel::event_tap::socket {

// The most connections that wait at once.
inline constexpr std::size_t waiting_limit = 256;

class WaitingRoom {
 public:
  using Clock = std::chrono::steady_clock;

  // A connection whose request line is whole, taken out of the room: it is the taker's to
  // answer (through `reply`) or close.
  struct Line {
    int fd;
    std::string text;
  };

  explicit WaitingRoom(std::size_t capacity = waiting_limit);
  WaitingRoom(const WaitingRoom&) = delete;
  WaitingRoom& operator=(const WaitingRoom&) = delete;
  ~WaitingRoom();

  // Takes a connection that has sent `received` so far (no whole line), to send the rest of its
  // line by `deadline` or be closed without a reply. A connection the room cannot hold (no
  // memory for its bytes) is closed at once.
  void add(int fd, std::string_view received, Clock::time_point deadline);

  // Sends `text` on the connection, as much of it as the client takes now, and closes the
  // connection once all of it is sent (or sending failed). The rest waits in the room for the
  // client to take it by `deadline`, or the connection is closed without it.
  void reply(int fd, std::string text, Clock::time_point deadline);

  std::size_t size() const { return waiting_.size(); }

  // Appends one entry per connection to `polled`, for `poll`.
  void watch(std::vector<pollfd>& polled) const;

  // The earliest deadline of the connections; none when the room is empty.
  std::optional<Clock::time_point> next_deadline() const;

  // After `poll`: `ready` holds the entries that `watch` appended, in the same order, with their
  // events. Reads what each ready connection sent, and sends each ready one more of its reply. A
  // connection whose line is whole leaves the room through `lines`; one that ended its stream
  // without a byte, sent more than a line's room without a newline, failed, or is still waiting
  // at `now` past its deadline is closed; so is one whose reply is all sent. Returns how many
  // connections left the room.
  std::size_t step(const pollfd* ready, Clock::time_point now, std::vector<Line>& lines);

 private:
  struct Waiting {
    int fd;
    Clock::time_point deadline;
    std::string bytes;      // the line so far, or the reply
    std::size_t sent = 0;   // of the reply
    bool replying = false;  // else the line is still coming
  };
  // Makes room for one more, closing the connection that has waited longest when the room is
  // full; false when the room holds nothing at all.
  bool make_room();
  // Reads what `w` sent; true when it left the room (its line whole, or closed).
  bool read_from(Waiting& w, std::vector<Line>& lines);
  // Sends `w` more of its reply; true when it left the room (all sent, or closed).
  static bool send_to(Waiting& w);

  std::size_t capacity_;
  // In order of arrival (a reply arrives when it begins). Each waits the same time from then, so
  // this is also the order of deadlines.
  std::vector<Waiting> waiting_;
};

}  // namespace zimbrel::event_tap::socket
