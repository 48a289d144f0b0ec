// The machine's main run loop: order of posted and delayed tasks, the main-thread test.
#include <gtest/gtest.h>

#include <thread>

#include "desktop_helpers.hpp"

namespace zimbrel::sim::testing {
namespace {

TEST(SimRunLoop, PostedTasksRunInOrderAndDelayedOnesByDueTime) {
  auto d = machine();
  std::vector<std::string> order;  // main loop only
  bool main_inside = false;
  // Posted in the order they are due: a delay counts from its own posting, so a test thread
  // held up between two posts can only make a later one later still.
  d->shell().post_main([&] {
    order.push_back("a");
    main_inside = d->shell().on_main_thread();
  });
  d->shell().post_main([&] { order.push_back("b"); });
  d->shell().post_main_after(20, [&] {
    order.push_back("soon");
    d->shell().post_main([&] { order.push_back("posted by soon"); });
  });
  d->shell().post_main_after(20, [&] { order.push_back("soon too"); });
  d->shell().post_main_after(60, [&] {
    order.push_back("late");
    d->shell().post_main([&] { d->shell().terminate(); });
  });
  std::thread loop([&] { d->shell().run(); });
  loop.join();
  // Immediate tasks in order, then delayed ones by due time (equal times in the order posted);
  // a task posted by a delayed one comes after it.
  ASSERT_EQ(order.size(), 6u);
  EXPECT_EQ((std::vector<std::string>{order[0], order[1], order[2]}), (std::vector<std::string>{"a", "b", "soon"}));
  auto pos = [&](std::string_view s) { return std::find(order.begin(), order.end(), s) - order.begin(); };
  EXPECT_LT(pos("soon"), pos("soon too"));
  EXPECT_LT(pos("soon"), pos("posted by soon"));
  EXPECT_LT(pos("soon too"), pos("late"));
  EXPECT_TRUE(main_inside);
}

TEST(SimRunLoop, ATerminateBeforeTheLoopStartsStillEndsIt) {
  auto d = machine();
  d->shell().terminate();  // as when the application quits before its loop thread got going
  d->shell().run();        // returns at once instead of waiting for ever
  bool ran = false;
  d->shell().post_main([&] {
    ran = true;
    d->shell().terminate();
  });
  d->shell().run();  // the request was used up: the loop runs again until told to stop
  EXPECT_TRUE(ran);
}

TEST(SimRunLoop, TheConstructingThreadIsMainUntilTheLoopRunsElsewhere) {
  auto d = machine();
  EXPECT_TRUE(d->shell().on_main_thread());
  bool other = true;
  std::thread([&] { other = d->shell().on_main_thread(); }).join();
  EXPECT_FALSE(other);
}

TEST(SimRunLoop, BackgroundTasksRunOffTheMainThread) {
  auto d = machine();
  std::atomic<bool> done{false};
  std::atomic<bool> on_main{true};
  d->shell().post_background([&] {
    on_main = d->shell().on_main_thread();
    done = true;
  });
  ASSERT_TRUE(eventually([&] { return done.load(); }));
  EXPECT_FALSE(on_main.load());
}

}  // namespace
}  // namespace zimbrel::sim::testing
