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
#include "base/os/cloexec_socket.hpp"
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
using Buffer = std::array<char, line_buffer_size>;

std::chrono::milliseconds left_until(Deadline deadline) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
}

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

// On a pool thread: reads the rest of a request that began with `received`, by `deadline`,
// answers it and closes the connection.
void serve_beside(int fd, std::string received, Deadline deadline) {
  Buffer buffer;
  std::memcpy(buffer.data(), received.data(), received.size());
  Frame f = read_request(fd, buffer, left_until(deadline), received.size());
  std::optional<std::string> reply = f.state == Framing::line ? reply_to(f.line) : std::nullopt;
  if (!reply) {
    ::close(fd);
    return;
  }
  finish_reply(fd, *reply);
}

// On the server thread: reads a new connection's request as it arrives, waiting for more only
// while no other client waits to be accepted (handing a connection over costs a thread switch,
// which is most of a round trip), and answers it once whole. True when the connection was
// served or closed here; false when it is to be served beside the others, with the bytes read
// so far in `buffer`.
bool served_here(int listening, int fd, Deadline deadline, Buffer& buffer, std::size_t& used) {
  for (;;) {
    const ssize_t n = ::recv(fd, buffer.data() + used, buffer.size() - used, MSG_DONTWAIT);
    if (n >= 0) {
      used += static_cast<std::size_t>(n);
      const Frame f = frame({buffer.data(), used}, n == 0);
      if (f.state == Framing::line) answer_at_once(fd, f.line);
      if (f.state != Framing::more) {
        if (f.state == Framing::drop) ::close(fd);
        return true;
      }
      continue;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
      ::close(fd);
      return true;
    }
    const auto left = left_until(deadline);
    pollfd p[2] = {{fd, POLLIN, 0}, {listening, POLLIN, 0}};
    const int ready = left.count() > 0 ? ::poll(p, 2, static_cast<int>(left.count())) : 0;
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) {  // silent until its bound: closed without a reply
      ::close(fd);
      return true;
    }
    if (p[1].revents != 0) return false;
  }
}

}  // namespace

void serve() {
  for (;;) {
    const int listening = server.load(std::memory_order_acquire);
    int fd = base::os::accept_cloexec(listening);
    if (fd < 0) continue;
    if (!peer_is_own_user(fd)) {
      ::close(fd);
      continue;
    }
    const Deadline deadline = std::chrono::steady_clock::now() + request_time_limit;
    Buffer buffer;
    std::size_t used = 0;
    if (served_here(listening, fd, deadline, buffer, used)) continue;
    hand_over([fd, received = std::string(buffer.data(), used), deadline]() mutable {
      serve_beside(fd, std::move(received), deadline);
    });
  }
}

}  // namespace zimbrel::event_tap::socket
