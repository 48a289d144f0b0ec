// The descriptor's owner: after each way of handing a descriptor on, every descriptor is closed
// exactly once, by whoever owns it last, and none that is still owned.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "base/unique_fd.hpp"

namespace zimbrel::base {
namespace {

bool is_open(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

TEST(UniqueFd, EachDescriptorIsClosedByItsLastOwnerAndNoSooner) {
  // Each case is handed two open descriptors, `a` and `b`, and says which of them are still
  // open once its owners are gone.
  struct Case {
    const char* what;
    void (*run)(int a, int b);
    bool a_open, b_open;  // after the case's owners are gone
  };
  const Case cases[] = {
      {"an owner going closes its own", [](int a, int) { UniqueFd owner(a); }, false, true},
      {"released, the descriptor stays open",
       [](int a, int) {
         UniqueFd owner(a);
         EXPECT_EQ(owner.release(), a);
         EXPECT_FALSE(owner);
       },
       true, true},
      {"reset closes the one held and owns the next",
       [](int a, int b) {
         UniqueFd owner(a);
         owner.reset(b);
         EXPECT_FALSE(is_open(a));
         EXPECT_EQ(owner.get(), b);
       },
       false, false},
      {"reset to the one held keeps it open",
       [](int a, int) {
         UniqueFd owner(a);
         owner.reset(a);
         EXPECT_TRUE(is_open(a));
       },
       false, true},
      {"moved, only the new owner closes it",
       [](int a, int) {
         UniqueFd first(a);
         UniqueFd second(std::move(first));
         EXPECT_EQ(first.get(), -1);
         { UniqueFd gone(std::move(first)); }
         EXPECT_TRUE(is_open(a));
       },
       false, true},
      {"moved onto an owner, that owner's own is closed",
       [](int a, int b) {
         UniqueFd first(a), second(b);
         second = std::move(first);
         EXPECT_FALSE(is_open(b));
         EXPECT_TRUE(is_open(a));
       },
       false, false},
      {"moved onto itself, it keeps its own",
       [](int a, int) {
         UniqueFd owner(a);
         UniqueFd& same = owner;
         owner = std::move(same);
         EXPECT_TRUE(is_open(a));
         EXPECT_EQ(owner.get(), a);
       },
       false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int pipe_ends[2];
    ASSERT_EQ(::pipe(pipe_ends), 0);
    const int a = pipe_ends[0], b = pipe_ends[1];
    c.run(a, b);
    EXPECT_EQ(is_open(a), c.a_open);
    EXPECT_EQ(is_open(b), c.b_open);
    for (const int fd : {a, b})
      if (is_open(fd)) ::close(fd);
  }
}

TEST(UniqueFd, AFailedOpenHandedToAnOwnerStillGivesItsError) {
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  ::close(pipe_ends[1]);
  UniqueFd owner(pipe_ends[0]);
  owner.reset(::open("/nonexistent/file", O_RDONLY | O_CLOEXEC));
  EXPECT_EQ(errno, ENOENT);
  EXPECT_FALSE(owner);
  EXPECT_FALSE(is_open(pipe_ends[0]));
}

}  // namespace
}  // namespace zimbrel::base
