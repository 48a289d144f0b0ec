// The threads the daemon starts: each runs with an alternate signal stack of its own (where the
// crash report runs when its stack is used up), given back when the thread ends, and starts
// without one when none can be mapped.
#include "base/thread.hpp"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <string>

#include "base/signal_stack.hpp"

#ifdef __linux__
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "support/seccomp.hpp"
#endif

namespace zimbrel::base {
namespace {

using namespace std::chrono_literals;

// Lines in the process's memory map: a mapping left behind by each thread shows here.
std::size_t mappings() {
  std::ifstream maps("/proc/self/maps");
  std::size_t lines = 0;
  for (std::string line; std::getline(maps, line);) ++lines;
  return lines;
}

// Threads that have ended, told by a thread-local object destroyed as each one finishes: after
// its body has returned and its start has been undone.
std::mutex ended_lock;
std::condition_variable ended_changed;
int ended = 0;  // guarded by ended_lock

struct TellsItsEnd {
  ~TellsItsEnd() {
    std::lock_guard hold(ended_lock);
    ++ended;
    ended_changed.notify_all();
  }
};

// Starts `threads` threads one after another, each ending before the next starts; returns how
// many of them found an alternate signal stack of the full size in place while they ran.
int run_one_by_one(int threads) {
  int with_stack = 0;  // guarded by ended_lock
  const int first = [] {
    std::lock_guard hold(ended_lock);
    return ended;
  }();
  for (int i = 0; i < threads; ++i) {
    EXPECT_TRUE(spawn_detached([&] {
      thread_local TellsItsEnd tells;
      (void)tells;
      stack_t current{};
      const bool has = ::sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) == 0 &&
                       current.ss_size >= SignalStack::size();
      std::lock_guard hold(ended_lock);
      with_stack += has ? 1 : 0;
    }));
    std::unique_lock hold(ended_lock);
    if (!ended_changed.wait_for(hold, 10s, [&] { return ended == first + i + 1; })) {
      ADD_FAILURE() << "thread " << i << " never ended";
      return with_stack;
    }
  }
  std::lock_guard hold(ended_lock);
  return with_stack;
}

TEST(SpawnDetached, EachThreadHasASignalStackWhileItRunsAndGivesItBackWhenItEnds) {
  if (!std::ifstream("/proc/self/maps")) GTEST_SKIP() << "no memory map to read on this system";
  // The first threads leave what stays for the process (the C library's cache of thread
  // stacks, a sanitizer's own tables): counted from after them, only what each thread keeps
  // shows.
  EXPECT_EQ(run_one_by_one(50), 50);
  const std::size_t before = mappings();
  constexpr int threads = 200;
  EXPECT_EQ(run_one_by_one(threads), threads);
  // A stack kept past its thread would add a mapping or two each time.
  const std::size_t after = mappings();
  EXPECT_LT(after, before + threads / 4) << after - before << " more mappings";
}

#ifdef __linux__
// From now on the kernel refuses every mapping of an alternate signal stack's length (ENOMEM),
// as it would once the process's address space or its count of mappings is used up: a filter
// on this process's system calls. Other mappings (thread stacks, the heap) still succeed.
void refuse_signal_stack_mappings() {
  const std::uint64_t length = SignalStack::size() + static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_mmap, 0, 5),
      // The length, the second argument, in its two halves (the low one first on this machine).
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[1])),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(length), 0, 3),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[1]) + 4),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(length >> 32), 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOMEM),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  test::install_seccomp_filter(filter);
}

// Without an alternate stack a thread can still do its work: only the report of a stack
// overflow on it is lost. A command is never refused for want of one.
TEST(SpawnDetached, AThreadStartsWithoutASignalStackWhenNoneCanBeMapped) {
  static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the filter reads the length's low half first");
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        refuse_signal_stack_mappings();
        if (SignalStack::make()) std::_Exit(4);  // the filter let the mapping through
        const Status started = spawn_detached([] {
          constexpr char ran[] = "the thread ran\n";
          (void)!::write(STDERR_FILENO, ran, sizeof ran - 1);
          std::_Exit(0);
        });
        if (!started) {
          constexpr char refused[] = "the thread was not started\n";
          (void)!::write(STDERR_FILENO, refused, sizeof refused - 1);
          std::_Exit(1);
        }
        ::sleep(10);
        std::_Exit(2);  // started, but never ran
      },
      ::testing::ExitedWithCode(0), "the thread ran\n");
}
#endif

}  // namespace
}  // namespace zimbrel::base
