// The library's own lines that wait in its queue when the process ends: a program that ends right
// after a refused request still says why. (The queue's bound, its count and its callers with no
// thread to be had are tested in tests/base/line_queue_test.cpp, beside the daemon's log.)
#include <gtest/gtest.h>

#include <string>

#include "support/files.hpp"
#include "support/support.hpp"

namespace zimbrel::test {
namespace {

// A program that ends right after a request the library refused (ptsl-send) still says why: what
// waits in the library's queue is written as the process ends.
TEST(PtslLines, AProgramThatEndsRightAfterARefusalStillSaysWhy) {
  for (int i = 0; i < 20; ++i) {
    TempHome home;
    const std::string out = home.path() + "/out";
    auto run = Program::start(PTSL_SEND, base_env(home.path()), {"60"}, out);  // a number it does not know
    ASSERT_TRUE(run) << run.error();
    EXPECT_EQ((*run)->wait_exit(10s), 1);
    EXPECT_EQ((*run)->stderr_text(), "ptsl_send: unknown command_id 60\n") << "run " << i;
    EXPECT_EQ(read_file(out), "no reply\n");
  }
}

}  // namespace
}  // namespace zimbrel::test
