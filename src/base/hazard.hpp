#pragma once
// Hazard slots: a reader announces the pointer it is about to use in a slot of its thread; a
// writer that has unpublished a pointer frees what it points to only once no slot names it.
// Where the system has a process-wide barrier, the reader's side costs two loads and a plain
// store (the ordering is paid by the writer, through the barrier), so the hottest readers can
// use it on every event; elsewhere both sides order themselves with full fences.
#include <atomic>

namespace zimbrel::base::hazard {

namespace detail {
// Takes a slot for the calling thread (given back when the thread ends).
std::atomic<const void*>* take_own_slot();
// Whether the system's process-wide barrier is registered and has run once: readers then
// order their announcement with a compiler fence alone, and writers pay with the barrier.
// Decided once, before the first announcement, and never changed: a reader's fence and the
// writer's must agree.
bool take_process_barrier();
inline const bool light_barrier = take_process_barrier();
inline thread_local std::atomic<const void*>* own = nullptr;

inline std::atomic<const void*>& own_slot() { return own != nullptr ? *own : *take_own_slot(); }

inline void reader_fence() {
  if (light_barrier)
    std::atomic_signal_fence(std::memory_order_seq_cst);
  else
    std::atomic_thread_fence(std::memory_order_seq_cst);
}
}  // namespace detail

// Announces the pointer held in `source` in the calling thread's slot and returns it; it stays
// valid (a writer does not free it) until `release()`. One pointer per thread at a time:
// protecting a second one gives up the first.
template <class T>
const T* protect(const std::atomic<const T*>& source) {
  std::atomic<const void*>& slot = detail::own_slot();
  const T* seen = source.load(std::memory_order_acquire);
  for (;;) {
    slot.store(seen, std::memory_order_relaxed);
    detail::reader_fence();
    const T* again = source.load(std::memory_order_acquire);
    if (again == seen) return seen;
    seen = again;
  }
}

// Gives up the calling thread's announced pointer.
inline void release() { detail::own_slot().store(nullptr, std::memory_order_release); }

// Writer side, after unpublishing pointers (storing another one in their `source`): makes
// every announcement made before the unpublishing visible to `is_protected`. Should the
// system's barrier fail once readers rely on it, the process ends here.
void barrier();

// True while some thread's slot names `p`. Call after `barrier()` following the unpublishing
// of `p`: a false answer then means no reader can use `p` any more.
bool is_protected(const void* p);

}  // namespace zimbrel::base::hazard
