// The one pending multi-tap sequence: taps counted across bindings, the items of the binding
// tapped last, "resolve at once" when the count reaches the number of items, one resolver start
// per sequence, and the resolver's wait test and take.
#include <gtest/gtest.h>

#include "main/tap_sequence.hpp"

namespace zimbrel::event_tap::multitap {
namespace {

TEST(TapSequence, TapsOnTwoBindingsFormOneSequenceWithTheLastBindingsItems) {
  take();
  const auto four = std::make_shared<const std::vector<TapItem>>(4, TapItem{.name = "four"});
  const auto two = std::make_shared<const std::vector<TapItem>>(2, TapItem{.name = "two"});

  EXPECT_TRUE(record_tap(four, 1000, "Four"));  // first tap: start a resolver
  Sequence s = snapshot();
  EXPECT_EQ(s.count, 1u);
  EXPECT_TRUE(s.running);
  EXPECT_EQ(s.last_trigger, 1000);
  EXPECT_EQ(s.pending_action, four);
  EXPECT_FALSE(due(1199));
  EXPECT_TRUE(due(1200));

  EXPECT_FALSE(record_tap(four, 1100, "Four"));  // a resolver already runs
  EXPECT_FALSE(due(1299));
  EXPECT_FALSE(record_tap(two, 1150, "Two"));  // the other binding takes over; 3 taps >= 2 items
  s = snapshot();
  EXPECT_EQ(s.count, 3u);
  EXPECT_EQ(s.pending_action, two);
  EXPECT_EQ(s.binding, "Two");
  EXPECT_EQ(s.last_trigger, 0);
  EXPECT_TRUE(due(1151));

  const Sequence taken = take();
  EXPECT_EQ(taken.count, 3u);
  EXPECT_EQ(taken.pending_action, two);
  s = snapshot();
  EXPECT_EQ(s.count, 0u);
  EXPECT_FALSE(s.running);
  EXPECT_EQ(s.pending_action, nullptr);
  EXPECT_TRUE(record_tap(four, 2000, "Four"));  // a new sequence needs a new resolver
  take();
}

TEST(TapSequence, ASingleItemResolvesAtTheFirstTap) {
  take();
  const auto one = std::make_shared<const std::vector<TapItem>>(1, TapItem{.name = "one"});
  EXPECT_TRUE(record_tap(one, 5000, "One"));
  EXPECT_EQ(snapshot().last_trigger, 0);
  EXPECT_TRUE(due(5000));
  take();
}

}  // namespace
}  // namespace zimbrel::event_tap::multitap
