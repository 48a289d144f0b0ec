#include "event_tap/socket/server.hpp"

#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <array>
#include <new>
#include <string_view>

#include "base/log.hpp"
#include "event_tap/socket/connection.hpp"
#include "main/command_thread.hpp"
#include "main/registry.hpp"

namespace zimbrel::event_tap::socket {

namespace {

std::string_view prefix_of(Worker kind) { return kind == Worker::run ? "socket cmd failed: " : "socket exec failed: "; }

}  // namespace

void start_worker(Worker kind, const hotkeys::Command& command) {
  const std::string_view prefix = prefix_of(kind);
  if (Status started = main::start_command_thread(command, prefix); !started) log::failed(prefix, started.error());
}

void serve_connection(int fd) {
  if (!peer_is_own_user(fd)) return;
  // A client that does not read its reply is not waited for longer than it may take to ask.
  timeval limit{request_time_limit.count() / 1000, (request_time_limit.count() % 1000) * 1000};
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);

  std::array<char, line_buffer_size> buffer;
  Frame f = read_request(fd, buffer, request_time_limit);
  if (f.state != Framing::line) return;
  Answer a;
  try {
    const main::TableRef table = main::registry();  // held while the answer reads it
    a = answer(f.line, table->bindings());
  } catch (const std::bad_alloc&) {
    return;  // no reply could be built
  }
  if (a.worker != Worker::none && a.command) start_worker(a.worker, *a.command);
  write_reply(fd, a.reply);
}

void serve() {
  for (;;) {
    int fd = ::accept4(server.load(std::memory_order_acquire), nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    serve_connection(fd);
    ::close(fd);
  }
}

}  // namespace zimbrel::event_tap::socket
