// The pool of parked threads: a job goes to an idle thread when one is parked, to a new thread
// when none is, every thread has the daemon's stack, and idle threads leave after the limit.
#include "base/worker_pool.hpp"

#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <forward_list>
#include <future>
#include <latch>
#include <memory>
#include <string>
#include <thread>

#include "base/never_destroyed.hpp"
#include "base/thread.hpp"
#include "support/support.hpp"

namespace zimbrel::base {
namespace {

using namespace std::chrono_literals;

// Pools live as long as their threads: for the whole test process, held by a list that is never
// destroyed, so that a pool whose threads have all left is still held, not lost.
WorkerPool& lasting_pool(std::chrono::milliseconds idle_limit) {
  static NeverDestroyed<std::forward_list<WorkerPool>> pools;
  return pools->emplace_front(idle_limit);
}

std::thread::id run_and_wait(WorkerPool& pool) {
  std::promise<std::thread::id> ran;
  auto id = ran.get_future();
  EXPECT_TRUE(pool.run([&] { ran.set_value(std::this_thread::get_id()); }));
  return id.get();
}

// Parks `n` threads in the pool: `n` jobs that wait for each other need a thread each, and
// once released they all park.
void park_threads(WorkerPool& pool, int n) {
  std::latch all_running(n);
  std::promise<void> go;
  std::shared_future<void> released = go.get_future().share();
  for (int i = 0; i < n; ++i)
    ASSERT_TRUE(pool.run([&, released] {
      all_running.count_down();
      released.wait();
    }));
  all_running.wait();
  go.set_value();
  ASSERT_TRUE(test::eventually([&] { return pool.idle() == static_cast<std::size_t>(n); }, 10s));
}

TEST(WorkerPool, GrowsWhenNoThreadIsIdleAndReusesAParkedOne) {
  WorkerPool& pool = lasting_pool(1h);
  // Three jobs that wait for each other need three threads.
  ASSERT_NO_FATAL_FAILURE(park_threads(pool, 3));

  // Parked threads take the next jobs; none is started.
  const std::thread::id first = run_and_wait(pool);
  ASSERT_TRUE(test::eventually([&] { return pool.idle() == 3; }, 10s));
  EXPECT_EQ(run_and_wait(pool), first);  // the thread parked last goes first
  ASSERT_TRUE(test::eventually([&] { return pool.idle() == 3; }, 10s));
}

// Jobs that all wait for each other: they can end only when each runs on a thread of its own at
// once, none queued behind another, whether they go to parked threads, to new ones or to both.
TEST(WorkerPool, EveryJobOfABurstRunsAtOnceOnAThreadOfItsOwn) {
  WorkerPool& pool = lasting_pool(1h);
  struct Case {
    std::size_t parked;  // threads idle before the burst: those the cases before left
    std::size_t jobs;
  };
  for (const Case c : {Case{0, 8}, Case{8, 8}, Case{8, 20}, Case{20, 3}}) {
    SCOPED_TRACE(std::to_string(c.parked) + " parked, " + std::to_string(c.jobs) + " jobs");
    ASSERT_TRUE(test::eventually([&] { return pool.idle() == c.parked; }, 10s)) << pool.idle();
    // Shared with the jobs, which outlive the test if they never all run.
    struct Burst {
      std::latch all_running;
      std::atomic<std::size_t> done{0};
      explicit Burst(std::size_t n) : all_running(static_cast<std::ptrdiff_t>(n)) {}
    };
    auto burst = std::make_shared<Burst>(c.jobs);
    for (std::size_t i = 0; i < c.jobs; ++i)
      ASSERT_TRUE(pool.run([burst] {
        burst->all_running.arrive_and_wait();
        burst->done.fetch_add(1);
      }));
    ASSERT_TRUE(test::eventually([&] { return burst->done.load() == c.jobs; }, 10s)) << burst->done.load() << " ended";
  }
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

// Whether the thread `tid` of this process has ended. Looking takes none of the pool's locks,
// so it orders nothing between the pool's threads and the one that looks.
bool ended(pid_t tid) { return ::access(("/proc/self/task/" + std::to_string(tid)).c_str(), F_OK) != 0; }

// A job handed to a parked thread that then idles out: the hand-over must be over before the
// thread (and the record it parked with) is gone. Under a sanitizer, a wake-up that can reach
// the record after its thread has left is reported.
TEST(WorkerPool, AJobHandedToAParkedThreadThatThenLeavesIsHandedOverWhole) {
  WorkerPool& pool = lasting_pool(20ms);
  for (int round = 0; round < 20; ++round) {
    std::promise<pid_t> first;
    ASSERT_TRUE(pool.run([&] { first.set_value(::gettid()); }));
    const pid_t worker = first.get_future().get();
    ASSERT_TRUE(test::eventually([&] { return pool.idle() == 1 || ended(worker); }, 10s));
    std::promise<pid_t> second;
    ASSERT_TRUE(pool.run([&] { second.set_value(::gettid()); }));  // to the parked thread, if still there
    const pid_t taker = second.get_future().get();
    // Nothing of the pool is touched until that thread has idled out and ended.
    ASSERT_TRUE(test::eventually([&] { return ended(taker); }, 10s));
  }
}

// The held wake of the control socket's turn: hand-overs whose wake is held call one thread,
// which is notified at the turn's end and brings the others along, so that the turn's commands
// run side by side once it is over and no thread is started for them.
TEST(WorkerPool, HandOversWhoseWakeIsHeldRunSideBySideOnceItIsLetGo) {
  WorkerPool& pool = lasting_pool(1h);
  ASSERT_NO_FATAL_FAILURE(park_threads(pool, 3));

  std::latch all(3);
  std::atomic<int> started{0};
  std::atomic<int> done{0};
  auto job = [&] {
    ++started;
    all.arrive_and_wait();  // ends only when the others run at the same time
    ++done;
  };
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(pool.run(job, WorkerPool::Wake::held));
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(started.load(), 0) << "a job ran before its wake was let go";
  pool.wake_held();
  EXPECT_TRUE(test::eventually([&] { return done.load() == 3; }, 10s)) << done.load() << " ended";
  EXPECT_TRUE(test::eventually([&] { return pool.idle() == 3; }, 10s));  // no thread was started for them
}

// A key press, a MIDI message or a menu pick hands its command over with a wake now while the
// socket's turn holds the wake of the commands it handed over: that command runs at once, not
// at the end of the turn, and the held ones need not wait any more either. Each held command
// here lasts as long as the turn, so the other one needs a thread of its own.
TEST(WorkerPool, AWakeNowNeverWaitsForAHeldOne) {
  WorkerPool& pool = lasting_pool(1h);
  for (const int held : {1, 3}) {
    SCOPED_TRACE(std::to_string(held) + " held");
    ASSERT_NO_FATAL_FAILURE(park_threads(pool, held + 1));
    // Shared with the jobs, which outlive the test if the turn's end never comes.
    struct Turn {
      std::promise<void> handed_over;
      std::promise<void> now_ran;
      std::promise<void> over;
      std::shared_future<void> ended = over.get_future().share();
      std::atomic<int> held_done{0};
    };
    auto turn = std::make_shared<Turn>();
    const auto begin = std::chrono::steady_clock::now();
    std::chrono::steady_clock::duration waited{};
    bool ran_in_turn = false;
    std::thread socket([&] {
      for (int i = 0; i < held; ++i)
        EXPECT_TRUE(pool.run(
            [turn] {
              turn->ended.wait();
              ++turn->held_done;
            },
            WorkerPool::Wake::held));
      turn->handed_over.set_value();
      // The turn lasts until the other command has run (or long past any scheduling delay).
      ran_in_turn = turn->now_ran.get_future().wait_for(5s) == std::future_status::ready;
      waited = std::chrono::steady_clock::now() - begin;
      pool.wake_held();
      turn->over.set_value();
    });
    turn->handed_over.get_future().wait();
    EXPECT_TRUE(pool.run([turn] { turn->now_ran.set_value(); }));
    socket.join();
    EXPECT_TRUE(ran_in_turn) << "ran only once the held wake was let go, after "
                             << std::chrono::duration_cast<std::chrono::milliseconds>(waited).count() << " ms";
    EXPECT_TRUE(test::eventually([&] { return turn->held_done.load() == held; }, 10s));
    // Every command went to a parked thread.
    ASSERT_TRUE(test::eventually([&] { return pool.idle() == static_cast<std::size_t>(held + 1); }, 10s));
  }
}

}  // namespace
}  // namespace zimbrel::base
