#include "base/hazard.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string_view>

#include "base/error.hpp"
#include "base/os/process_barrier.hpp"

namespace zimbrel::base::hazard {

namespace {

struct Slot {
  std::atomic<const void*> pointer{nullptr};
  std::atomic<bool> taken{true};
  Slot* next = nullptr;
};

// Every slot ever made; a slot is reused by the next thread once its thread has ended.
std::atomic<Slot*> slots{nullptr};

Slot* take_slot() {
  for (Slot* s = slots.load(std::memory_order_acquire); s != nullptr; s = s->next) {
    bool free = false;
    if (s->taken.compare_exchange_strong(free, true, std::memory_order_acquire)) return s;
  }
  Slot* made = new Slot;
  Slot* head = slots.load(std::memory_order_relaxed);
  do {
    made->next = head;
  } while (!slots.compare_exchange_weak(head, made, std::memory_order_release, std::memory_order_relaxed));
  return made;
}

// Gives the slot back when its thread ends.
struct Owner {
  Slot* slot = take_slot();
  ~Owner() {
    detail::own = nullptr;
    slot->pointer.store(nullptr, std::memory_order_release);
    slot->taken.store(false, std::memory_order_release);
  }
};

// Says on standard error, in one write, why the process is about to end: the line is built in
// place, with nothing that allocates or takes a lock, as memory may be what is failing.
void say_barrier_failed(int err) {
  char line[256];
  std::size_t n = 0;
  auto put = [&](std::string_view text) {
    const std::size_t room = std::min(text.size(), sizeof line - 1 - n);  // one byte kept for the line end
    std::memcpy(line + n, text.data(), room);
    n += room;
  };
  char digits[12];
  const auto written = std::to_chars(std::begin(digits), std::end(digits), err).ptr;
  put("zimbrel: fatal: the process-wide memory barrier failed (error.");
  put(error_name(error_from_errno(err)));
  put(", errno ");
  put(std::string_view(digits, static_cast<std::size_t>(written - digits)));
  put("): what readers may hold can no longer be freed safely");
  line[n++] = '\n';
  ssize_t ignored = ::write(STDERR_FILENO, line, n);
  (void)ignored;
}

}  // namespace

namespace detail {

std::atomic<const void*>* take_own_slot() {
  // Its destructor is the thread's end: clang's warning about destructors run at exit counts a
  // thread's own objects too, as the main thread's are destroyed in exit, where they give back
  // only what that thread held.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wexit-time-destructors"
#endif
  thread_local Owner owner;
#if defined(__clang__)
#pragma clang diagnostic pop
#endif
  own = &owner.slot->pointer;
  return own;
}

bool take_process_barrier() { return os::register_process_barrier() && os::process_barrier(); }

}  // namespace detail

void barrier() {
  if (!detail::light_barrier) {
    std::atomic_thread_fence(std::memory_order_seq_cst);
    return;
  }
  // The readers' compiler fences order nothing without the barrier, and a fence here cannot
  // make up for them: nothing unpublished could be freed safely from now on.
  if (os::process_barrier()) return;
  say_barrier_failed(errno);
  std::abort();
}

bool is_protected(const void* p) {
  for (Slot* s = slots.load(std::memory_order_acquire); s != nullptr; s = s->next)
    if (s->pointer.load(std::memory_order_acquire) == p) return true;
  return false;
}

}  // namespace zimbrel::base::hazard
