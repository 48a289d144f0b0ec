#include "event_tap/socket/server.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/log.hpp"
#include "base/os/cloexec_socket.hpp"
#include "base/worker_pool.hpp"
#include "event_tap/socket/connection.hpp"
#include "event_tap/socket/waiting_room.hpp"
#include "main/command_thread.hpp"
#include "main/registry.hpp"

namespace zimbrel::event_tap::socket {

namespace {

std::string_view prefix_of(Worker kind) { return kind == Worker::run ? "socket cmd failed: " : "socket exec failed: "; }

}  // namespace

void start_worker(Worker kind, hotkeys::Command command) {
  const std::string_view prefix = prefix_of(kind);
  if (Status started = main::start_command_thread(std::move(command), prefix); !started)
    log::failed(prefix, started.error());
}

namespace {

using Deadline = std::chrono::steady_clock::time_point;
using Buffer = std::array<char, line_buffer_size>;

// Answers a request line: starts the worker of an accepted command and returns the reply;
// nothing when no reply could be built (the connection is closed without one).
std::optional<std::string> reply_to(std::string_view line) {
  Answer a;
  try {
    main::Reading reading;  // the table in force, held while the answer reads it
    a = answer(line, reading.table().bindings());
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  if (a.worker != Worker::none && a.command) start_worker(a.worker, std::move(*a.command));
  return std::move(a.reply);
}

// Runs `job` on a pool thread, or here when no thread can be started.
void hand_over(std::function<void()> job) {
  if (!base::worker_pool().run(job)) job();
}

// Writes the rest of a reply, waiting for the client; closes the connection.
void finish_reply(int fd, std::string_view rest) {
  // A client that does not read its reply is not waited for longer than it may take to ask.
  timeval limit{request_time_limit.count() / 1000, (request_time_limit.count() % 1000) * 1000};
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  write_reply(fd, rest);
  ::close(fd);
}

// On the server thread: answers a complete request line; a reply the client does not take at
// once is finished on a pool thread.
void answer_at_once(int fd, std::string_view line) {
  std::optional<std::string> reply = reply_to(line);
  const std::size_t sent = reply ? write_reply_now(fd, *reply) : 0;
  if (!reply || sent == reply->size()) {
    ::close(fd);
    return;
  }
  hand_over([fd, rest = reply->substr(sent)] { finish_reply(fd, rest); });
}

// Accepting while descriptors (or kernel memory) run out: such a failure repeats at once for
// as long as the shortage lasts, so accepting pauses, longer while it goes on, and the episode
// is reported once, when it begins.
class AcceptPause {
 public:
  using Clock = std::chrono::steady_clock;

  // Whether accepting waits at `now`; `until` is when it tries again.
  bool active(Clock::time_point now) const { return paused_ && now < until_; }
  Clock::time_point until() const { return until_; }

  void failed(Error e, Clock::time_point now) {
    if (!paused_) log::level(log::Level::warning, fmt::format("socket accept failed: error.{}", error_name(e)));
    wait_ = paused_ ? std::min(wait_ * 2, longest) : shortest;
    paused_ = true;
    until_ = now + wait_;
  }
  // Accepting went through: the episode, if any, is over.
  void accepted() { paused_ = false; }
  // A descriptor of ours was closed: one may be free now.
  void try_now(Clock::time_point now) { until_ = std::min(until_, now); }

 private:
  static constexpr std::chrono::milliseconds shortest{10};
  static constexpr std::chrono::milliseconds longest{250};
  bool paused_ = false;
  std::chrono::milliseconds wait_{0};
  Clock::time_point until_{};
};

// The most connections accepted in one go before those already waiting are looked at again.
constexpr int accept_batch = 32;

// Accepts what the listening socket holds: a connection whose line is already whole is
// answered at once, others join the waiting room.
void accept_pending(int listening, WaitingRoom& room, AcceptPause& pause) {
  for (int i = 0; i < accept_batch; ++i) {
    const int fd = base::os::accept_cloexec(listening);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        pause.accepted();  // nothing waits to be accepted, and nothing ran out
      } else {
        pause.failed(error_from_errno(errno), Deadline::clock::now());
      }
      return;
    }
    pause.accepted();
    if (!peer_is_own_user(fd)) {
      ::close(fd);
      continue;
    }
    const Deadline deadline = Deadline::clock::now() + request_time_limit;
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
      case Framing::line: answer_at_once(fd, f.line); break;
      case Framing::drop: ::close(fd); break;
      case Framing::more: room.add(fd, {buffer.data(), used}, deadline); break;
    }
  }
}

int poll_timeout(Deadline now, std::optional<Deadline> first) {
  if (!first) return -1;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(*first - now).count();
  return static_cast<int>(std::clamp<long long>(left, 0, 1 << 30));
}

}  // namespace

void serve() {
  const int listening = server.load(std::memory_order_acquire);
  // Accepting must never block the loop, which also watches the waiting connections.
  ::fcntl(listening, F_SETFL, ::fcntl(listening, F_GETFL) | O_NONBLOCK);
  WaitingRoom room;
  AcceptPause pause;
  std::vector<pollfd> polled;
  const WaitingRoom::Serve answer = answer_at_once;
  bool knocking = true;  // the listening socket may hold a connection
  for (;;) {
    Deadline now = Deadline::clock::now();
    if (knocking && !pause.active(now)) accept_pending(listening, room, pause);
    const bool listen = !pause.active(now);
    polled.clear();
    if (listen) polled.push_back({listening, POLLIN, 0});
    room.watch(polled);
    std::optional<Deadline> wake = room.next_deadline();
    if (!listen) wake = wake ? std::min(*wake, pause.until()) : pause.until();
    const int ready = ::poll(polled.data(), polled.size(), poll_timeout(now, wake));
    if (ready < 0) continue;  // interrupted: nothing was reported
    now = Deadline::clock::now();
    knocking = !listen || polled[0].revents != 0;  // after a pause, accepting is tried again
    if (room.step(polled.data() + (listen ? 1 : 0), now, answer) > 0) pause.try_now(now);
  }
}

}  // namespace zimbrel::event_tap::socket
