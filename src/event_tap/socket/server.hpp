#pragma once
// The control socket server: one request line per connection, one reply, then the connection is
// closed. Connections are served concurrently, so a slow or silent client never holds back
// another; accepted commands run on worker threads of their own.
#include <atomic>

#include "event_tap/socket/answer.hpp"

namespace zimbrel::event_tap::socket {

// The listening socket, stored once by start-up before the server thread starts.
inline std::atomic<int> server{-1};

// The server thread's body: accepts on `server` for ever. A connection's request is waited for
// on the server thread while no other client waits to be accepted, and answered there; as soon
// as another client arrives (or the request comes in pieces) the connection goes to a thread
// of the worker pool (or is served here when no thread can be started). Each client has 5 s
// from its acceptance to send its line. Only peers running under this process's user id are
// served; others are closed without a reply.
[[noreturn]] void serve();

// Starts a command thread that runs the command and reports its error with the worker's
// prefix. A worker that cannot be started runs nothing: its prefix is printed with the error,
// and the client still gets "OK\n".
void start_worker(Worker kind, hotkeys::Command command);

}  // namespace zimbrel::event_tap::socket
