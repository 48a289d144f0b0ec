#pragma once
// The desktop's control socket: a person or a test acts on the simulated machine and reads
// what happened. One request line per connection, one reply, then the connection closes.
//
// Where: "$ZIMBREL_SIM_SOCKET" when that is set, else "desktop.sock" beside the daemon's own
// socket ("$HOME/Library/Application Support/zimbrel/desktop.sock"). The folder belongs to the
// daemon: the server waits for it to exist rather than making it.
//
// Replies start with "OK" or "ERR <reason>"; data follows on further lines. The requests are
// the rows of the table in requests.cpp (`zimbrel-desktop help` lists them).
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

#include "sim/desktop.hpp"

namespace zimbrel::sim {

// The socket path as described above; empty when neither variable gives one.
std::string desktop_socket_path();

class ControlSocket {
 public:
  // Starts serving on its own thread.
  ControlSocket(SimDesktop& desktop, std::string path);
  // Stops serving and waits for the requests in progress.
  ~ControlSocket();
  ControlSocket(const ControlSocket&) = delete;
  ControlSocket& operator=(const ControlSocket&) = delete;
  const std::string& path() const { return path_; }
  // Waits, at most `limit`, for the requests being answered to be answered: the process that
  // quits lets a person's last request (the pick of Quit itself) have its reply.
  void drain(std::chrono::milliseconds limit);
  // How many times the server has tried to take its path and could not yet (tests: it is
  // still waiting for the folder).
  int missed_binds();

 private:
  void serve();
  SimDesktop& desktop_;
  std::string path_;
  std::mutex mutex_;  // guards stop_, active_, missed_binds_
  std::condition_variable idle_;
  bool stop_ = false;
  int active_ = 0;  // the server thread and the connections being answered
  int missed_binds_ = 0;
};

}  // namespace zimbrel::sim
