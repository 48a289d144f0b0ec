#pragma once
// The library's asynchronous runtime: gRPC's own worker threads do the connection's
// background work, and the thread holding the session lock drives each connect and each
// call through the runtime's completion queue until it ends (a connect that gRPC's threads
// do not move on, until the connect bound: session.hpp).
//
// Created once, on first need (under the session lock, just before the first connect),
// and never shut down.
namespace grpc {
class CompletionQueue;
}

namespace ptsl {

struct Runtime;

// The runtime, created on the first call; a failure to create it ends the process.
Runtime& runtime();

// The queue on which the lock holder waits for its connect and its calls.
grpc::CompletionQueue& completion_queue(Runtime& rt);

// Whether the runtime exists yet.
bool runtime_started();

}  // namespace ptsl
