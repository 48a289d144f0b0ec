// Linked with a barrier that fails after registration (failing_barrier.cpp): the registry's
// readers then order their announcements with full fences, and the registry's concurrency
// tests (concurrency_test.cpp, in the same program) run on that ordering.
#include <gtest/gtest.h>

#include "base/hazard.hpp"

TEST(HazardOrdering, ABarrierThatFailsAfterRegistrationIsNotReliedOn) {
  EXPECT_FALSE(zimbrel::base::hazard::detail::light_barrier);
}
