// The published tables are written at a language's first read: threads that read a language
// for the first time together all get the one complete table.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <thread>
#include <vector>

#include "base/arena.hpp"
#include "base/error.hpp"
#include "ucs/tables/category_list.hpp"
#include "ucs/tables/tables.hpp"

namespace zimbrel::ucs::ucs {
namespace {

// Languages 0, 6 and 19 are checked: the first index, one in the middle, and the last index that
// ucs_rows_for_language accepts.
TEST(UcsFirstRead, ThreadsReadingALanguageAtOnceGetTheSameCompleteTable) {
  ASSERT_TRUE(build());
  base::Arena arena;
  // The expected tables come from make_tables on the same list in a private arena. The published
  // rows are therefore checked by content, not by pointer.
  auto expected = make_tables(category_list(), arena);
  ASSERT_TRUE(expected);

  constexpr int readers = 8;
  for (int lang : {0, 6, 19}) {
    std::array<const Row*, readers> got{};
    std::array<std::size_t, readers> counts{};
    // This is a start barrier. Each thread decrements the counter, then spins until all eight have
    // arrived, so that their first reads of the language overlap as closely as possible.
    std::atomic<int> waiting{readers};
    std::vector<std::thread> threads;
    for (int t = 0; t < readers; ++t) {
      threads.emplace_back([&, t] {
        waiting.fetch_sub(1);
        while (waiting.load() > 0) {
        }
        got[t] = ucs_rows_for_language(lang, &counts[t]);
      });
    }
    for (auto& th : threads) th.join();
    const auto& want = (*expected)[static_cast<std::size_t>(lang)];
    for (int t = 0; t < readers; ++t) {
      // All threads must get the same pointer: one published table, not a copy per reader.
      ASSERT_EQ(got[t], got[0]) << lang;
      ASSERT_EQ(counts[t], want.size()) << lang;
    }
    for (std::size_t i = 0; i < want.size(); ++i) {
      const Row& r = got[0][i];
      ASSERT_EQ(r.catid, want[i].catid) << lang << " row " << i;
      ASSERT_EQ(r.category, want[i].category) << lang << " row " << i;
      ASSERT_EQ(r.subcategory, want[i].subcategory) << lang << " row " << i;
      ASSERT_EQ(r.synonyms, want[i].synonyms) << lang << " row " << i;
      ASSERT_EQ(r.explanation, want[i].explanation) << lang << " row " << i;
    }
  }
}

}  // namespace
}  // namespace zimbrel::ucs::ucs
