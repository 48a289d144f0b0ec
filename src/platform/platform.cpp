#include "platform/platform.hpp"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace zimbrel::platform {

namespace {
// Installed sets, kept for the process so a replaced set stays readable by late readers.
std::atomic<const Platform*> g_current{nullptr};
}  // namespace

void install(const Platform& platform) {
  g_current.store(new Platform(platform), std::memory_order_release);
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
