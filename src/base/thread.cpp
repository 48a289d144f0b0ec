#include "base/thread.hpp"

#include <pthread.h>

#include <cerrno>
#include <memory>
#include <new>

namespace zimbrel::base {

namespace {
void* trampoline(void* arg) {
  std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(arg));
  (*body)();
  return nullptr;
}
}  // namespace

Status spawn_detached(std::function<void()> body) {
  std::function<void()>* heap = new (std::nothrow) std::function<void()>(std::move(body));
  if (heap == nullptr) return fail(Error::OutOfMemory);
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
