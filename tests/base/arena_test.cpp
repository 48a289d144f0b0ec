/*
 * Checks the arena from many threads at once, where each block must stay aligned and hold only the
 * value its thread wrote, and then checks a single large aligned request and `dup`.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "base/arena.hpp"

TEST(Arena, ManyThreadsGetDistinctAlignedMemory) {
  zimbrel::base::Arena arena;
  constexpr int threads = 8, per_thread = 20000;
  std::vector<std::vector<std::uint64_t*>> got(threads);
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) {
    pool.emplace_back([&, t] {
      for (int i = 0; i < per_thread; ++i) {
        // Sizes cycle through 1 to 7 words, so for i = 6 the request is 56 bytes.
        auto* p =
            static_cast<std::uint64_t*>(arena.allocate(sizeof(std::uint64_t) * (1 + i % 7), alignof(std::uint64_t)));
        *p = static_cast<std::uint64_t>(t) << 32 | static_cast<std::uint64_t>(i);
        got[t].push_back(p);
      }
    });
  }
  for (auto& th : pool) th.join();
  for (int t = 0; t < threads; ++t)
    for (int i = 0; i < per_thread; ++i) {
      ASSERT_EQ(reinterpret_cast<std::uintptr_t>(got[t][i]) % alignof(std::uint64_t), 0u);
      // Each value packs the thread in its high half and the index in its low half, so any overlap
      // between blocks shows up here.
      ASSERT_EQ(*got[t][i], static_cast<std::uint64_t>(t) << 32 | static_cast<std::uint64_t>(i));
    }
}

TEST(Arena, LargeRequestsAndDup) {
  zimbrel::base::Arena arena;
  // 3 << 20 is 3 MiB; both end bytes are written to prove the whole span is usable.
  auto* big = static_cast<char*>(arena.allocate(3 << 20, 64));
  big[0] = 1;
  big[(3 << 20) - 1] = 2;
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(big) % 64, 0u);
  auto s = arena.dup("zimbrel");
  EXPECT_EQ(s, "zimbrel");
  // The copy ends with a null byte just past its size.
  EXPECT_EQ(s.data()[s.size()], '\0');
}
