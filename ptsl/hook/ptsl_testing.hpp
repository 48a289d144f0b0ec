#pragma once
// Hooks for the library's own tests and tools. The daemon never calls these.
#include <chrono>
#include <cstdint>
#include <string>

namespace ptsl::testing {

// Points new sessions at another gRPC target (for example "ipv4:127.0.0.1:40123") and
// drops the current session. An empty text restores the production endpoint.
void set_target(std::string target);

// Drops the current session, so the next request connects and registers again.
void drop_session();

// gRPC's connect deadline on each address of the channels made from now on (20 s, its own: the
// least time it gives a connect attempt); zero restores it.
void set_connect_deadline(std::chrono::milliseconds deadline);

// How long the first connect waits for the timer that shows gRPC's threads run, from the moment
// it is armed (5 ms ahead): shorter than that, the timer fires after the connect has said gRPC
// cannot run. Zero restores the wait (the timer's lead and 5 s).
void set_probe_wait(std::chrono::milliseconds wait);

// Whether the library's runtime has been created.
bool runtime_started();

// Waits until the library's lines so far have been written to standard error, a few seconds at
// most; whether they were.
bool flush_lines();

// How many requests so far found another one holding the session and waited for it.
std::uint64_t session_waits();

}  // namespace ptsl::testing
