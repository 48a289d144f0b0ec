/*
 * Serves the desktop control socket on a detached thread: it binds the path once it can, accepts
 * connections, and answers each one on a detached thread with a single handle_desktop_request
 * reply. active_ counts the server thread plus every connection being answered. The destructor
 * sets stop_ and waits for active_ to reach zero, while drain waits only until the server thread
 * is the one left.
 */
#include "sim/control_socket.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "base/os/cloexec_socket.hpp"
#include "base/path.hpp"
#include "base/thread.hpp"
#include "base/unix_socket.hpp"
#include "sim/requests.hpp"

namespace zimbrel::sim {

std::string desktop_socket_path() {
  if (const char* p = std::getenv("ZIMBREL_SIM_SOCKET"); p != nullptr && *p != '\0') return p;
  const char* home = std::getenv("HOME");
  // Without HOME there is no default; an empty path makes serve skip binding altogether.
  if (home == nullptr) return {};
  return base::join_path({home, "Library/Application Support/zimbrel", "desktop.sock"});
}

ControlSocket::ControlSocket(SimDesktop& desktop, std::string path) : desktop_(desktop), path_(std::move(path)) {
  std::lock_guard lock(mutex_);
  ++active_;
  auto started = base::spawn_detached([this] { serve(); });
  // A thread that never started will never decrement active_, so the count is taken back here or
  // the destructor would wait forever.
  if (!started) --active_;
}

ControlSocket::~ControlSocket() {
  std::unique_lock lock(mutex_);
  stop_ = true;
  idle_.wait(lock, [this] { return active_ == 0; });
}

void ControlSocket::drain(std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  // Once stop_ is set the server thread may already have left, so the target count drops to zero.
  const int server_thread = stop_ ? 0 : 1;
  idle_.wait_for(lock, limit, [&] { return active_ <= server_thread; });
}

int ControlSocket::missed_binds() {
  std::lock_guard lock(mutex_);
  return missed_binds_;
}

void ControlSocket::serve() {
  auto stopping = [this] {
    std::lock_guard lock(mutex_);
    return stop_;
  };
  int fd = -1;
  bool usable = !path_.empty() && base::unix_socket::address(path_).has_value();
  // Bind once the folder exists (the daemon makes it).
  while (usable && !stopping()) {
    if (auto live = base::unix_socket::connect(path_)) {  // another machine's: leave it alone
      ::close(*live);
      // fd stays -1, so serve skips to the end and never unlinks a path it does not own.
      break;
    }
    ::unlink(path_.c_str());
    if (auto bound = base::unix_socket::bind(path_)) {
      if (::listen(*bound, 16) == 0) {
        fd = *bound;
        break;
      }
      ::close(*bound);
    }
    {
      std::lock_guard lock(mutex_);
      ++missed_binds_;
    }
    // Each failed attempt is counted and retried every 20 ms until stop.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  while (fd >= 0 && !stopping()) {
    pollfd p{fd, POLLIN, 0};
    // The short poll lets the loop notice stop_ within about 20 ms.
    if (::poll(&p, 1, 20) <= 0) continue;
    int conn = base::os::accept_cloexec(fd);
    if (conn < 0) continue;
    {
      std::lock_guard lock(mutex_);
      ++active_;
    }
    auto answer = [this, conn] {
      std::string line;
      char buf[4096];
      // Reads until a newline, end of input, 5 s of silence or 1 MiB; the request is what precedes
      // the first newline, or all bytes read when none came.
      while (line.find('\n') == std::string::npos && line.size() < (1u << 20)) {
        pollfd p{conn, POLLIN, 0};
        if (::poll(&p, 1, 5000) <= 0) break;
        ssize_t n = ::read(conn, buf, sizeof buf);
        if (n <= 0) break;
        line.append(buf, static_cast<std::size_t>(n));
      }
      if (auto nl = line.find('\n'); nl != std::string::npos) line.resize(nl);
      std::string reply = handle_desktop_request(desktop_, line);
      std::size_t off = 0;
      while (off < reply.size()) {
        ssize_t n = ::send(conn, reply.data() + off, reply.size() - off, MSG_NOSIGNAL);
        if (n <= 0) break;
        off += static_cast<std::size_t>(n);
      }
      ::close(conn);
      std::lock_guard lock(mutex_);
      --active_;
      idle_.notify_all();
    };
    // When no thread can be spawned, the request is answered here, and the server accepts nothing
    // more until it finishes.
    if (!base::spawn_detached(answer)) answer();
  }
  if (fd >= 0) {
    ::close(fd);
    ::unlink(path_.c_str());
  }
  std::lock_guard lock(mutex_);
  if (--active_ == 0) idle_.notify_all();
}

}  // namespace zimbrel::sim
