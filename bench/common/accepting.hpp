#pragma once
// The moment a program's Unix socket starts accepting, seen without taking the processor from
// the program being timed. Trying to connect every few microseconds wakes this process
// thousands of times during the start it measures: on a small virtual machine the woken
// prober takes the starting program's processor often enough to slow its start by a third.
// So the prober sleeps in the kernel until the socket's file appears in its folder (inotify,
// armed before the program starts) and only then connects. Between the program's bind and its
// listen a connection is refused: the prober sleeps a moment before trying again, since a
// prober that tries without pause keeps the processor from the very listen it waits for.
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <utility>

#include "base/unique_fd.hpp"
#include "base/unix_socket.hpp"

namespace zimbrel::bench {

class Accepting {
 public:
  // Arms the watch on the folder of `socket_path`, which must exist. Construct before the
  // program starts.
  explicit Accepting(std::string socket_path) : path_(std::move(socket_path)) {
    const auto slash = path_.rfind('/');
    name_ = path_.substr(slash + 1);
    fd_.reset(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK));
    if (fd_ && ::inotify_add_watch(fd_.get(), path_.substr(0, slash).c_str(), IN_CREATE) < 0) fd_.reset();
  }

  // Milliseconds from `begin` until a connection is accepted; negative when none is within
  // 10 s or the folder could not be watched.
  double since(std::chrono::steady_clock::time_point begin) {
    using namespace std::chrono_literals;
    const auto deadline = begin + 10s;
    if (!fd_ || !created(deadline)) return -1;
    while (std::chrono::steady_clock::now() < deadline) {
      if (auto fd = base::unix_socket::connect(path_)) {
        const auto at = std::chrono::steady_clock::now();
        ::close(*fd);
        return std::chrono::duration<double, std::milli>(at - begin).count();
      }
      std::this_thread::sleep_for(20us);
    }
    return -1;
  }

 private:
  // Waits for the socket's file to be made in the watched folder.
  bool created(std::chrono::steady_clock::time_point deadline) {
    alignas(inotify_event) char buf[4096];
    for (;;) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd p{fd_.get(), POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count()) + 1) < 0 && errno != EINTR) return false;
      for (;;) {
        const ssize_t n = ::read(fd_.get(), buf, sizeof buf);
        if (n <= 0) break;
        for (ssize_t off = 0; off < n;) {
          const auto* event = reinterpret_cast<const inotify_event*>(buf + off);
          if (event->len > 0 && name_ == event->name) return true;
          off += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
      }
    }
  }

  std::string path_;
  std::string name_;
  base::UniqueFd fd_;
};

}  // namespace zimbrel::bench
