// The pool of parked threads: a job goes to an idle thread when one is parked, to a new thread
// when none is, every thread has the daemon's stack, and idle threads leave after the limit.
#include "base/worker_pool.hpp"

#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <future>
#include <latch>
#include <thread>

#include "base/thread.hpp"
#include "support/support.hpp"

namespace zimbrel::base {
namespace {

using namespace std::chrono_literals;

// Pools live as long as their threads: for the whole test process.
WorkerPool& lasting_pool(std::chrono::milliseconds idle_limit) { return *new WorkerPool(idle_limit); }

std::thread::id run_and_wait(WorkerPool& pool) {
  std::promise<std::thread::id> ran;
  auto id = ran.get_future();
  EXPECT_TRUE(pool.run([&] { ran.set_value(std::this_thread::get_id()); }));
  return id.get();
}

TEST(WorkerPool, GrowsWhenNoThreadIsIdleAndReusesAParkedOne) {
  WorkerPool& pool = lasting_pool(1h);
  // Three jobs that wait for each other need three threads.
  std::latch all_running(3);
  std::promise<void> go;
  std::shared_future<void> released = go.get_future().share();
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(pool.run([&, released] {
      all_running.count_down();
      released.wait();
    }));
  all_running.wait();
  go.set_value();
  ASSERT_TRUE(test::eventually([&] { return pool.idle() == 3; }, 10s));

  // Parked threads take the next jobs; none is started.
  const std::thread::id first = run_and_wait(pool);
  ASSERT_TRUE(test::eventually([&] { return pool.idle() == 3; }, 10s));
  EXPECT_EQ(run_and_wait(pool), first);  // the thread parked last goes first
  ASSERT_TRUE(test::eventually([&] { return pool.idle() == 3; }, 10s));
}

TEST(WorkerPool, ThreadsHaveTheDaemonStackAndLeaveWhenIdle) {
  WorkerPool& pool = lasting_pool(1ms);
  std::promise<std::size_t> stack;
  auto size = stack.get_future();
  ASSERT_TRUE(pool.run([&] {
    pthread_attr_t attr;
    std::size_t bytes = 0;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
      pthread_attr_getstacksize(&attr, &bytes);
      pthread_attr_destroy(&attr);
    }
    stack.set_value(bytes);
  }));
  EXPECT_GE(size.get(), thread_stack_size);
  EXPECT_TRUE(test::eventually([&] { return pool.idle() == 0; }, 10s));
}

// A job handed to a parked thread that then idles out: the hand-over must be over before the
// thread (and the record it parked with) is gone. Under a sanitizer, a wake-up that can reach
// the record after its thread has left is reported.
TEST(WorkerPool, AJobHandedToAParkedThreadThatThenLeavesIsHandedOverWhole) {
  WorkerPool& pool = lasting_pool(20ms);
  const long before = test::thread_count(::getpid());
  for (int round = 0; round < 20; ++round) {
    ASSERT_TRUE(pool.run([] {}));
    ASSERT_TRUE(test::eventually([&] { return pool.idle() == 1 || test::thread_count(::getpid()) == before; }, 10s));
    std::promise<void> ran;
    ASSERT_TRUE(pool.run([&] { ran.set_value(); }));  // to the parked thread, when it is still there
    ran.get_future().wait();
    // Nothing of the pool is touched until the thread has idled out and ended (counting the
    // threads takes none of the pool's locks, so it orders nothing between the two).
    ASSERT_TRUE(test::eventually([&] { return test::thread_count(::getpid()) == before; }, 10s));
  }
}

}  // namespace
}  // namespace zimbrel::base
