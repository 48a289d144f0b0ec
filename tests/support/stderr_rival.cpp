#include "support/stderr_rival.hpp"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <utility>

namespace zimbrel::test {
namespace {

std::atomic<bool> armed{false};
std::atomic<bool> came{false};
dev_t target_dev = 0;
ino_t target_ino = 0;
std::function<void()> take_room;
thread_local bool taking = false;  // the rival's own writes go through untouched

// Whether `fd` is the file standard error was when the rival was armed; the rival's turn, once.
bool rivals(int fd) {
  if (!armed.load() || taking) return false;
  struct stat st {};
  return ::fstat(fd, &st) == 0 && st.st_dev == target_dev && st.st_ino == target_ino && armed.exchange(false);
}

}  // namespace

void arm_stderr_rival(std::function<void()> take) {
  struct stat st {};
  (void)::fstat(STDERR_FILENO, &st);
  target_dev = st.st_dev;
  target_ino = st.st_ino;
  take_room = std::move(take);
  came = false;
  armed = true;
}

bool stderr_rival_came() { return came.load(); }

}  // namespace zimbrel::test

// The sanitizers' own write, which a sanitized build has and this one stands in front of.
extern "C" ssize_t __interceptor_write(int, const void*, size_t) __attribute__((weak));

// write(2) as the test program has it: the system's, with the rival's turn first when it is armed.
extern "C" ssize_t write(int fd, const void* data, size_t size) {
  using Write = ssize_t (*)(int, const void*, size_t);
  static const Write real =
      __interceptor_write != nullptr ? &__interceptor_write : reinterpret_cast<Write>(::dlsym(RTLD_NEXT, "write"));
  using namespace zimbrel::test;
  if (rivals(fd)) {
    taking = true;
    take_room();
    taking = false;
    came = true;
  }
  return real(fd, data, size);
}
