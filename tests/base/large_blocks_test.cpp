// Large blocks kept for reuse: a freed block is taken again by the next block of its size
// class, the store holds no more than its limit, and the heap trim frees what it holds.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <vector>

#include "base/large_blocks.hpp"
#include "base/memory_trim.hpp"
#include "base/os/block_size.hpp"
#include "support/support.hpp"

namespace zimbrel::base::large_blocks {
namespace {

using namespace std::chrono_literals;

constexpr std::size_t KiB = 1024, MiB = 1024 * KiB;

// A block of `bytes`, written at both ends, as its user would.
void* taken(std::size_t bytes) {
  void* p = take(bytes);
  EXPECT_NE(p, nullptr);
  if (p == nullptr) return nullptr;
  EXPECT_GE(os::block_size(p), bytes);
  static_cast<char*>(p)[0] = 1;
  static_cast<char*>(p)[bytes - 1] = 1;
  return p;
}

TEST(LargeBlocks, AFreedBlockIsTakenAgainWithinItsSizeClass) {
  struct Case {
    const char* label;
    std::size_t first, second;  // asked for one after the other, the first freed in between
    std::size_t kept;           // held once the first is freed: 0 when it is not kept
    bool same;                  // whether the second gets the first's block
  };
  const Case cases[] = {
      {"the smallest kept", smallest, smallest, smallest, true},
      {"a little more, a class up", smallest + 1, 2 * smallest, 2 * smallest, true},
      {"a megabyte reply, then a smaller one of its class", 1'000'890, 600 * KiB, 1 * MiB, true},
      {"a smaller class than the block's", 1 * MiB, 300 * KiB, 1 * MiB, false},
      {"a larger class than the block's", 300 * KiB, 1 * MiB, 512 * KiB, false},
      {"the largest class", largest, largest - 1, largest, true},
      {"twice the largest class", 2 * largest, 2 * largest, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    release();
    void* first = taken(c.first);
    give(first);
    EXPECT_EQ(kept(), c.kept);
    void* second = taken(c.second);
    // A freed block's pages may come back at the same address: only a kept one is compared.
    if (c.kept != 0) {
      EXPECT_EQ(second == first, c.same);
    }
    EXPECT_EQ(kept(), c.same ? 0 : c.kept);
    give(second);
    release();
    EXPECT_EQ(kept(), 0u);
  }
}

TEST(LargeBlocks, TheStoreHoldsNoMoreThanItsLimit) {
  release();
  std::vector<void*> blocks;
  for (std::size_t held = 0; held < most_kept + 4 * MiB; held += 1 * MiB) blocks.push_back(taken(1 * MiB));
  for (void* p : blocks) give(p);
  EXPECT_EQ(kept(), most_kept);
  release();
}

TEST(LargeBlocks, TheHeapTrimFreesWhatIsKept) {
  release();
  give(taken(4 * MiB));
  ASSERT_EQ(kept(), 4 * MiB);
  (void)HeapUse();  // a piece of work begun and ended: the trimmer trims after a quiet spell
  EXPECT_TRUE(test::eventually([] { return kept() == 0; }, 10s));
}

}  // namespace
}  // namespace zimbrel::base::large_blocks
