// The daemon's entry point: the machine's desktop is installed (on Linux the simulated desktop
// stands in for its services), then start-up runs as on any platform. No arguments are read.
#include <sys/resource.h>

#include "app/startup.hpp"
#include "base/thread.hpp"
#include "platform/platform.hpp"

namespace {

// The main thread's stack grows on demand up to the soft limit, which the kernel reads at
// each growth: raise it to the 16 MiB every other daemon thread gets.
void raise_main_stack() {
  rlimit limit{};
  if (getrlimit(RLIMIT_STACK, &limit) != 0) return;
  if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < zimbrel::base::thread_stack_size) {
    limit.rlim_cur = limit.rlim_max == RLIM_INFINITY || limit.rlim_max >= zimbrel::base::thread_stack_size
                         ? zimbrel::base::thread_stack_size
                         : limit.rlim_max;
    setrlimit(RLIMIT_STACK, &limit);
  }
}

}  // namespace

int main() {
  raise_main_stack();
  zimbrel::platform::install_native();
  return zimbrel::app::start(ZIMBREL_VERSION);
}
