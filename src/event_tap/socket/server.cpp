#include "event_tap/socket/server.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "base/os/cloexec_socket.hpp"
#include "base/repeated_failure.hpp"
#include "event_tap/socket/backoff.hpp"
#include "event_tap/socket/connection.hpp"
#include "event_tap/socket/list_cache.hpp"
#include "event_tap/socket/request.hpp"
#include "event_tap/socket/waiting_room.hpp"
#include "main/command_thread.hpp"
#include "main/registry.hpp"

namespace zimbrel::event_tap::socket {

namespace {

std::string_view prefix_of(Worker kind) { return kind == Worker::run ? "socket cmd failed: " : "socket exec failed: "; }

}  // namespace

void start_worker(Worker kind, hotkeys::Command command, base::WorkerPool::Wake wake) {
  const std::string_view prefix = prefix_of(kind);
  if (Status started = main::start_command_thread(std::move(command), prefix, wake); !started)
    log::repeated_failure(prefix, started.error());
}

namespace {

using Clock = std::chrono::steady_clock;
using Buffer = std::array<char, line_buffer_size>;

// The most connections accepted in one go before those already waiting are looked at again.
constexpr int accept_batch = 32;

// The server thread's state, and one turn of its loop.
class Server {
 public:
  explicit Server(int listening) : listening_(listening) {
    // One entry per waiting connection and one for the listening socket, and every waiting
    // connection's line in one turn at the most: the loop's vectors never grow.
    polled_.reserve(waiting_limit + 1);
    lines_.reserve(waiting_limit);
  }
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;
  // Should the state be made anew in the middle of a turn, the connections taken out of the room
  // and not yet answered are closed with it (those still in the room close with the room).
  ~Server() {
    for (const WaitingRoom::Line& line : lines_)
      if (line.fd >= 0) ::close(line.fd);
  }

  void turn();

 private:
  void accept_pending();
  void serve_line(int fd, std::string_view line);
  void finish_turn();
  // Polling failed: waits out the pause, then closes the connections past their deadline.
  void after_failed_poll(Clock::time_point now);

  const int listening_;
  WaitingRoom room_;
  Backoff accepting_{"socket accept failed: "};
  Backoff polling_{"socket poll failed: "};
  ListCache lists_;
  std::vector<pollfd> polled_;
  // The lines the room gave up in this turn; each one's descriptor is -1 once it is served.
  std::vector<WaitingRoom::Line> lines_;
  bool knocking_ = true;  // the listening socket may hold a connection
};

// Answers a whole request line: hands the command of an accepted request to its thread, then
// sends the reply (at once, or as the client takes it). A parked thread called for the command
// is woken at the end of the turn: a client waits for its reply, while the command can wait
// those microseconds, and one wake then serves the turn's commands. "LIST" is made once per
// table and shared. With no memory to answer, the connection is closed without a reply.
void Server::serve_line(int fd, std::string_view line) {
  Answer a;
  try {
    main::Reading reading;  // the table in force, held while the answer reads it
    const Request request = decide(trim(line));
    a = request.verb == Verb::list ? Answer{lists_.reply_for(reading.table())}
                                   : answer(request, reading.table().bindings());
  } catch (const std::bad_alloc&) {
    ::close(fd);
    return;
  }
  if (a.worker != Worker::none && a.command)
    start_worker(a.worker, std::move(*a.command), base::WorkerPool::Wake::held);
  room_.reply(fd, std::move(a.reply), Clock::now());
}

// Wakes the thread called for the turn's commands.
void Server::finish_turn() { base::worker_pool().wake_held(); }

// Accepts what the listening socket holds: a connection whose line is already whole is
// answered at once, others join the waiting room.
void Server::accept_pending() {
  for (int i = 0; i < accept_batch; ++i) {
    const int fd = base::os::accept_cloexec(listening_);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        accepting_.succeeded();  // nothing waits to be accepted, and nothing ran out
      } else {
        accepting_.failed(error_from_errno(errno), Clock::now());
      }
      return;
    }
    accepting_.succeeded();
    if (!peer_is_own_user(fd)) {
      ::close(fd);
      continue;
    }
    const Clock::time_point arrived = Clock::now();
    Buffer buffer;
    ssize_t n;
    do {
      n = ::recv(fd, buffer.data(), buffer.size(), MSG_DONTWAIT);
    } while (n < 0 && errno == EINTR);
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
      ::close(fd);
      continue;
    }
    const std::size_t used = n > 0 ? static_cast<std::size_t>(n) : 0;
    const Frame f = n < 0 ? Frame{Framing::more, {}} : frame({buffer.data(), used}, n == 0);
    switch (f.state) {
      case Framing::line: serve_line(fd, f.line); break;
      case Framing::drop: ::close(fd); break;
      case Framing::more: room_.add(fd, {buffer.data(), used}, arrived); break;
    }
  }
}

int poll_timeout(Clock::time_point now, std::optional<Clock::time_point> first) {
  if (!first) return -1;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(*first - now).count();
  return static_cast<int>(std::clamp<long long>(left, 0, 1 << 30));
}

void Server::after_failed_poll(Clock::time_point now) {
  std::this_thread::sleep_until(std::max(polling_.until(), now));
  polled_.clear();
  room_.watch(polled_);
  for (pollfd& p : polled_) p.revents = 0;
  room_.step(polled_.data(), Clock::now(), lines_);  // with nothing ready, only the deadlines count
}

void Server::turn() {
  lists_.drop_if_gone();
  Clock::time_point now = Clock::now();
  if (knocking_ && !accepting_.active(now)) {
    accept_pending();
    finish_turn();
    now = Clock::now();  // answering may have taken a while: the time-out counts from here
  }
  const bool listen = !accepting_.active(now);
  polled_.clear();
  if (listen) polled_.push_back({listening_, POLLIN, 0});
  room_.watch(polled_);
  std::optional<Clock::time_point> wake = room_.next_deadline();
  if (!listen) wake = wake ? std::min(*wake, accepting_.until()) : accepting_.until();
  const int ready = ::poll(polled_.data(), polled_.size(), poll_timeout(now, wake));
  now = Clock::now();
  if (ready < 0) {
    if (errno == EINTR) return;  // interrupted: nothing was reported
    polling_.failed(error_from_errno(errno), now);
    after_failed_poll(now);
    return;
  }
  polling_.succeeded();
  knocking_ = !listen || polled_[0].revents != 0;  // after a pause, accepting is tried again
  if (room_.step(polled_.data() + (listen ? 1 : 0), now, lines_) > 0) accepting_.try_now(now);
  for (WaitingRoom::Line& line : lines_) serve_line(std::exchange(line.fd, -1), line.text);
  lines_.clear();
  finish_turn();
}

}  // namespace

void serve() {
  const int listening = server.load(std::memory_order_acquire);
  // Accepting must never block the loop, which also watches the waiting connections.
  ::fcntl(listening, F_SETFL, ::fcntl(listening, F_GETFL) | O_NONBLOCK);
  for (;;) {
    // Each piece of a turn that needs memory gives up on its own connection when there is none,
    // and the loop's state takes its memory once, here; should anything else run out, the
    // state is made anew (its waiting connections closed) rather than the process ended.
    try {
      Server s(listening);
      for (;;) s.turn();
    } catch (const std::bad_alloc&) {
      base::worker_pool().wake_held();  // a command handed over in the turn still runs
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
}

}  // namespace zimbrel::event_tap::socket
