#pragma once
// The control socket server: one request line per connection, one reply, then the connection is
// closed. Connections are served concurrently, each on a thread of the worker pool, so a slow
// or silent client never holds back another; accepted commands run on worker threads of their
// own.
#include <atomic>

#include "event_tap/socket/answer.hpp"

namespace zimbrel::event_tap::socket {

// The listening socket, stored once by start-up before the server thread starts.
inline std::atomic<int> server{-1};

// The server thread's body: accepts on `server` for ever and hands each connection to a pool
// thread (served on the server thread itself when no thread can be started). Only peers
// running under this process's user id are served; others are closed without a reply.
[[noreturn]] void serve();

// Serves one accepted connection (reads its request within the time bound, answers it); the
// caller closes it.
void serve_connection(int fd);

// Starts a command thread that runs the command and reports its error with the worker's
// prefix. A worker that cannot be started runs nothing: its prefix is printed with the error,
// and the client still gets "OK\n".
void start_worker(Worker kind, hotkeys::Command command);

}  // namespace zimbrel::event_tap::socket
