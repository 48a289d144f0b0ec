#include "event_tap/socket/server.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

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

#include "base/log.hpp"
#include "base/worker_pool.hpp"
#include "event_tap/socket/connection.hpp"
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

// Reads the request of one connection of our own user by `deadline` and answers it: starts the
// worker of an accepted command and returns the reply; nothing when the connection is to be
// closed without one.
std::optional<std::string> reply_for(int fd, Deadline deadline) {
  // A client that does not read its reply is not waited for longer than it may take to ask.
  timeval limit{request_time_limit.count() / 1000, (request_time_limit.count() % 1000) * 1000};
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);

  std::array<char, line_buffer_size> buffer;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  Frame f = read_request(fd, buffer, left);
  if (f.state != Framing::line) return std::nullopt;
  Answer a;
  try {
    const main::TableRef table = main::registry();  // held while the answer reads it
    a = answer(f.line, table->bindings());
  } catch (const std::bad_alloc&) {
    return std::nullopt;  // no reply could be built
  }
  if (a.worker != Worker::none && a.command) start_worker(a.worker, std::move(*a.command));
  return std::move(a.reply);
}

// True when the whole request line has arrived, so that answering it waits for no one.
bool request_arrived(int fd) {
  std::array<char, line_buffer_size> peek;
  const ssize_t n = ::recv(fd, peek.data(), peek.size(), MSG_PEEK | MSG_DONTWAIT);
  return n > 0 && std::memchr(peek.data(), '\n', static_cast<std::size_t>(n)) != nullptr;
}

// Runs `job` on a pool thread, or here when no thread can be started.
void hand_over(std::function<void()> job) {
  if (!base::worker_pool().run(job)) job();
}

// Serves a connection whose request has arrived on the server thread itself: the answer waits
// for nothing, and a reply the client does not take at once is finished on a pool thread.
void serve_at_once(int fd, Deadline deadline) {
  std::optional<std::string> reply = reply_for(fd, deadline);
  const std::size_t sent = reply ? write_reply_now(fd, *reply) : 0;
  if (!reply || sent == reply->size()) {
    ::close(fd);
    return;
  }
  hand_over([fd, rest = reply->substr(sent)] {
    write_reply(fd, rest);
    ::close(fd);
  });
}

// Waits on the server thread for the request of a new connection while no other client waits
// to be accepted (handing a connection over costs a thread switch, which is most of a round
// trip). True when the connection was served or dropped here; false when it is to be served
// beside the others: another client arrived, or its request came in pieces.
bool served_here(int listening, int fd, Deadline deadline) {
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd p[2] = {{fd, POLLIN, 0}, {listening, POLLIN, 0}};
    const int ready = left.count() > 0 ? ::poll(p, 2, static_cast<int>(left.count())) : 0;
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) {  // silent until its bound: closed without a reply
      ::close(fd);
      return true;
    }
    if (p[1].revents != 0 || !request_arrived(fd)) return false;
    serve_at_once(fd, deadline);
    return true;
  }
}

}  // namespace

void serve() {
  for (;;) {
    const int listening = server.load(std::memory_order_acquire);
    int fd = ::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    if (!peer_is_own_user(fd)) {
      ::close(fd);
      continue;
    }
    const Deadline deadline = std::chrono::steady_clock::now() + request_time_limit;
    if (served_here(listening, fd, deadline)) continue;
    hand_over([fd, deadline] {
      if (auto reply = reply_for(fd, deadline)) write_reply(fd, *reply);
      ::close(fd);
    });
  }
}

}  // namespace zimbrel::event_tap::socket
