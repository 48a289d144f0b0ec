#include "runtime.hpp"

#include <grpcpp/grpcpp.h>

#include <atomic>
#include <mutex>

namespace ptsl {

struct Runtime {
  grpc::CompletionQueue queue;
};

namespace {
std::once_flag g_once;
Runtime* g_runtime = nullptr;  // ptsl::RT; lives until the process ends
std::atomic<bool> g_started{false};
}  // namespace

Runtime& runtime() {
  std::call_once(g_once, [] {
    // Creating the queue starts gRPC (its worker threads) if nothing in the process did.
    g_runtime = new Runtime();
    g_started.store(true, std::memory_order_release);
  });
  return *g_runtime;
}

grpc::CompletionQueue& completion_queue(Runtime& rt) { return rt.queue; }

bool runtime_started() { return g_started.load(std::memory_order_acquire); }

}  // namespace ptsl
