#pragma once
// The control socket's connections that wait on their client, held together on the server thread
// and watched in its one poll, so that a client that is slow (or silent) costs a descriptor and
// its bytes rather than a thread: those still sending their request line, and those whose reply
// the client has not taken whole yet. Each waits under its own deadline, after which it is closed:
// a line has a fixed time from its connection's arrival, a reply as long as its client keeps
// taking it at pace (`reply_pace`, connection.hpp). Their number is bounded: a newcomer past the
// bound closes the connection still sending its line that has waited longest (or, when every one
// is taking a reply, the reply that began first), so no single client can use up the daemon's
// descriptors by connecting and saying (or reading) nothing, and a reply under way is not cut for
// a client that has not yet said what it wants.
#include <poll.h>

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "event_tap/socket/reply.hpp"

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

  // Takes a connection that arrived at `arrived` and has sent `received` so far (no whole line),
  // to send the rest of its line within `request_time_limit` of its arrival or be closed without
  // a reply. A connection the room cannot hold (no memory for its bytes) is closed at once.
  void add(int fd, std::string_view received, Clock::time_point arrived);

  // Begins the reply `text` on the connection at `now`: sends as much of it as the client takes
  // now, and closes the connection once all of it is sent (or sending failed). The rest waits in
  // the room for as long as the client keeps taking it at pace (`reply_deadline`), or the
  // connection is closed without it. The room keeps a copy of `text` (no copy of its bytes).
  void reply(int fd, Reply text, Clock::time_point now);

  std::size_t size() const { return waiting_.size(); }

  // Appends one entry per connection to `polled`, for `poll`.
  void watch(std::vector<pollfd>& polled) const;

  // The earliest deadline of the connections, as it stands; none when the room is empty.
  std::optional<Clock::time_point> next_deadline() const;

  // After `poll`: `ready` holds the entries that `watch` appended, in the same order, with their
  // events. Reads what each ready connection sent, and sends each ready one more of its reply
  // (which moves its deadline). A connection whose line is whole leaves the room through `lines`;
  // one that ended its stream without a byte, sent more than a line's room without a newline,
  // failed, or is still waiting at `now` past its deadline is closed; so is one whose reply is all
  // sent. Returns how many connections left the room.
  std::size_t step(const pollfd* ready, Clock::time_point now, std::vector<Line>& lines);

 private:
  struct Waiting {
    int fd;
    Clock::time_point since;     // the connection's arrival, or its reply's beginning
    Clock::time_point deadline;  // closed then, unless done or (a reply) taken further before
    std::string line;            // the request line so far
    Reply reply;
    std::size_t sent = 0;   // of the reply
    bool replying = false;  // else the line is still coming
  };
  // Makes room for one more when the room is full, closing the connection that gives way (see
  // above); false when the room holds nothing at all.
  bool make_room();
  // Reads what `w` sent; true when it left the room (its line whole, or closed).
  bool read_from(Waiting& w, std::vector<Line>& lines);
  // Sends `w` more of its reply at `now`; true when it left the room (all sent, or closed).
  static bool send_to(Waiting& w, Clock::time_point now);

  std::size_t capacity_;
  // In order of arrival (a reply arrives when it begins); their deadlines are in no order.
  std::vector<Waiting> waiting_;
};

}  // namespace zimbrel::event_tap::socket
