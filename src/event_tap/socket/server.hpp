#pragma once
// The control socket server: one request line per connection, one reply, then the connection is
// closed. Connections are served side by side, so a slow or silent client never holds back
// another; accepted commands run on command threads.
#include <atomic>

#include "base/worker_pool.hpp"
#include "event_tap/socket/answer.hpp"

namespace zimbrel::event_tap::socket {

// The listening socket, stored once by start-up before the server thread starts.
inline std::atomic<int> server{-1};

// The server thread's body: accepts on `server` for ever. A request line that is whole when
// its connection is accepted is answered at once; other connections wait for the rest of their
// line in the waiting room, watched by the same thread, and are answered as soon as it is
// whole. Each client has `request_time_limit` from its acceptance to send its line. A reply the
// client does not take at once waits in the same room for as long as the client keeps taking it
// at pace (`reply_pace`, connection.hpp), whatever its size; neither kind of waiting holds a
// thread. The "LIST" reply is made once per binding table and shared by every connection
// sending it; the other replies are texts kept for the process. The "OK" of an accepted command
// goes out once the command has been handed to its thread; the threads called for the commands
// of one turn of the loop are woken at its end, after the replies. Only peers running under this
// process's user id are served; others are closed without a reply. When accepting fails for want
// of descriptors or memory, it pauses and tries again (at once when the loop has closed a
// connection of its own); when polling fails, the loop pauses; either prints one warning for the
// whole episode. With no memory for a connection, that connection is closed and the others are
// served on.
[[noreturn]] void serve();

// Starts a command thread that runs the command and reports its error with the worker's
// prefix. A worker that cannot be started runs nothing: its prefix is printed with the error (a
// flood of them a line a second, base/repeated_failure.hpp), and the client still gets "OK\n".
// `wake` as for main::start_command_thread.
void start_worker(Worker kind, hotkeys::Command command, base::WorkerPool::Wake wake = base::WorkerPool::Wake::now);

}  // namespace zimbrel::event_tap::socket
