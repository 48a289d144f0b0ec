#include "platform/platform.hpp"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

namespace zimbrel::platform {

namespace {
// The installed set. Replaced sets are kept for the process, so a late reader of an old
// set never reads freed memory.
std::atomic<const Platform*> g_current{nullptr};
std::mutex g_sets_mutex;  // guards g_sets
std::vector<std::unique_ptr<Platform>>* g_sets = new std::vector<std::unique_ptr<Platform>>();
}  // namespace

void install(const Platform& platform) {
  std::lock_guard lock(g_sets_mutex);
  g_sets->push_back(std::make_unique<Platform>(platform));
  g_current.store(g_sets->back().get(), std::memory_order_release);
}

const Platform& get() {
  const Platform* p = g_current.load(std::memory_order_acquire);
  if (p == nullptr) {
    std::fputs("platform: no implementation installed\n", stderr);
    std::abort();
  }
  return *p;
}

bool installed() { return g_current.load(std::memory_order_acquire) != nullptr; }

}  // namespace zimbrel::platform
