#include "base/thread.hpp"

#include <pthread.h>

#include <cerrno>
#include <memory>
#include <new>
#include <optional>
#include <utility>

#include "base/signal_stack.hpp"

namespace zimbrel::base {

namespace {

// What a new thread is handed: its work, and the alternate signal stack it keeps while it runs
// (none when it could not be mapped).
struct Start {
  std::function<void()> body;
  std::optional<SignalStack> signal_stack;
};

void* trampoline(void* arg) {
  std::unique_ptr<Start> start(static_cast<Start*>(arg));
  if (start->signal_stack) start->signal_stack->use();
  start->body();
  return nullptr;
}

}  // namespace

Status spawn_detached(std::function<void()> body) {
  Start* heap = new (std::nothrow) Start{std::move(body), std::nullopt};
  if (heap == nullptr) return fail(Error::OutOfMemory);
  // Without room for an alternate stack the thread still does its work; only the report of a
  // stack overflow on it is lost.
  if (auto signal_stack = SignalStack::make()) heap->signal_stack.emplace(std::move(*signal_stack));
  pthread_attr_t attr;
  int rc = pthread_attr_init(&attr);
  if (rc != 0) {
    delete heap;
    return fail(error_from_errno(rc));
  }
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  pthread_attr_setstacksize(&attr, thread_stack_size);
  pthread_attr_setguardsize(&attr, thread_guard_size);
  pthread_t tid;
  rc = pthread_create(&tid, &attr, trampoline, heap);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    delete heap;
    return fail(rc == EAGAIN ? Error::ThreadQuotaExceeded : error_from_errno(rc));
  }
  return {};
}

}  // namespace zimbrel::base
