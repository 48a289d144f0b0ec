// The heap given back: what threads have freed leaves the process once the heap is trimmed,
// whether the trim is called at once or comes from the trimmer after the last piece of work
// (HeapUse) has ended.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <barrier>
#include <cstddef>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "base/memory_trim.hpp"
#include "base/os/heap_trim.hpp"
#include "support/sanitizer.hpp"
#include "support/support.hpp"

#if defined(__GLIBC__)
#include <dlfcn.h>
#include <malloc.h>

// Every trim of the allocator this process asks for passes here, counted, on its way to the C
// library's own.
std::atomic<int> allocator_trims{0};

extern "C" int malloc_trim(std::size_t pad) noexcept {
  allocator_trims.fetch_add(1);
  using Trim = int (*)(std::size_t);
  static const auto next = reinterpret_cast<Trim>(::dlsym(RTLD_NEXT, "malloc_trim"));
  return next != nullptr ? next(pad) : 0;
}
#endif

namespace zimbrel::base {
namespace {

// Why resident memory says nothing about the trim in this build, if it does not.
#if defined(__GLIBC__)
constexpr const char* rss_meaningless =
    test::sanitizer_allocator ? "a sanitizer's allocator keeps what is freed, resident, whatever the C library does"
                              : nullptr;
#else
constexpr const char* rss_meaningless = "the C library gives freed pages back by itself";
#endif

using namespace std::chrono_literals;

// The ways a trim comes: called at once, owed by the end of the last HeapUse, or asked for by
// the end of light work while other work is still held (no quiet spell ever comes).
enum class Comes { called, after_work, during_light_work };
struct Way {
  const char* label;
  Comes comes;
};
constexpr Way ways[] = {{"trim_heap called", Comes::called},
                        {"the last HeapUse ended", Comes::after_work},
                        {"light work goes on", Comes::during_light_work}};

constexpr int threads = 4;
constexpr std::size_t per_thread = std::size_t{16} << 20;
constexpr double total_mib = threads * static_cast<double>(per_thread >> 20);
// Below the size the allocator maps on its own, above the sizes it keeps in per-thread caches.
constexpr std::size_t block = 4000;

// Several threads fill their arenas with small blocks and free them all, but for the block
// each allocated last: it holds the top of its arena, so no free can shrink the arena by
// itself, and the freed memory stays resident until the heap is trimmed. The kept blocks are
// returned.
std::vector<std::unique_ptr<char[]>> fill_and_free() {
  std::vector<std::unique_ptr<char[]>> kept(threads);
  std::barrier all_filled(threads);
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      std::vector<std::unique_ptr<char[]>> blocks;
      for (std::size_t n = 0; n < per_thread / block; ++n) {
        blocks.emplace_back(new char[block]);
        std::memset(blocks.back().get(), 1, block);
      }
      kept[static_cast<std::size_t>(t)].reset(new char[block]);
      all_filled.arrive_and_wait();  // nothing is freed before every arena is full
      blocks.clear();
    });
  }
  for (auto& w : workers) w.join();
  return kept;
}

// Light work while it lives: a piece of work begun and ended every 10 ms on a thread of its own.
class LightWork {
 public:
  LightWork()
      : thread_([this] {
          for (; going_; std::this_thread::sleep_for(10ms)) (void)HeapUse();
        }) {}
  ~LightWork() {
    going_ = false;
    thread_.join();
  }

 private:
  std::atomic<bool> going_{true};
  std::thread thread_;
};

#if defined(__GLIBC__)
TEST(HeapTrim, ReachesTheAllocatorsTrim) {
  for (const Way& way : ways) {
    if (way.comes == Comes::during_light_work) continue;  // only when much has been freed
    SCOPED_TRACE(way.label);
    const int before = allocator_trims.load();
    if (way.comes == Comes::after_work) {
      (void)HeapUse();  // a piece of work begun and ended
    } else {
      os::trim_heap();
    }
    EXPECT_TRUE(test::eventually([&] { return allocator_trims.load() > before; }, 10s));
  }
}
#endif

TEST(HeapTrim, WhatSeveralThreadsFreedIsGivenBack) {
  if (rss_meaningless != nullptr) GTEST_SKIP() << rss_meaningless;
  for (const Way& way : ways) {
    SCOPED_TRACE(way.label);
    os::trim_heap();  // what an earlier case left
    const double idle = test::resident_mib(::getpid());
    std::vector<std::unique_ptr<char[]>> kept;  // freed only after the check: each would free the top of its arena
    // While this is held the trimmer never sees a quiet spell, whatever the threads do.
    std::optional<HeapUse> held;
    if (way.comes != Comes::called) held.emplace();
    kept = fill_and_free();
    ASSERT_GT(test::resident_mib(::getpid()) - idle, 0.75 * total_mib) << "freed, and still resident before the trim";
    // Light work begins once the memory is freed, beside the work held.
    std::optional<LightWork> light;
    if (way.comes == Comes::during_light_work) light.emplace();
    if (way.comes == Comes::called) os::trim_heap();
    if (way.comes == Comes::after_work) held.reset();
    const bool given_back =
        test::eventually([&] { return test::resident_mib(::getpid()) - idle < 0.25 * total_mib; }, 10s, 10ms);
    EXPECT_TRUE(given_back) << test::resident_mib(::getpid()) - idle << " MiB over " << idle << " MiB";
  }
}

}  // namespace
}  // namespace zimbrel::base
