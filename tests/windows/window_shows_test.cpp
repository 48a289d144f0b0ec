// Shows waiting for the main thread: while it is busy, each new show of a window takes the
// place of the one waiting, so however many come, the window is shown once, as the last show
// asked, and what waits holds the heap until it has been shown.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/memory_trim.hpp"
#include "sim/requests.hpp"
#include "support/sim_desktop.hpp"
#include "ucs/tables/tables.hpp"
#include "vocab/hotkeys/hotkey.hpp"
#include "windows/hotkey_window.hpp"
#include "windows/ucs_window.hpp"
#include "windows/window_text.hpp"

namespace zimbrel::test {
namespace {

constexpr int posters = 4;
constexpr int shows_each = 100;

// Calls `show(i)` from several threads at once, `shows_each` times on each, while nothing runs
// the main queue.
template <class Show>
void flood(Show show) {
  std::vector<std::thread> threads;
  for (int t = 0; t < posters; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < shows_each; ++i) show(t * shows_each + i);
    });
  }
  for (auto& t : threads) t.join();
}

long fronts(const InstalledDesktop& desk, std::string_view title) {
  const auto lines = desk.lines();
  return std::count(lines.begin(), lines.end(), "ui.window.front " + std::string(title));
}

WindowText window(InstalledDesktop& desk, std::string_view title) {
  return window_text(sim::handle_desktop_request(desk.sim(), "view " + std::string(title)), title);
}

TEST(WindowShows, TheUcsBrowserShowsOnlyTheLastOfTheShowsWaiting) {
  InstalledDesktop desk;
  ASSERT_TRUE(ucs::ucs::build());
  auto show = [](ucs::ucs::Language language, bool minimal) {
    const int index = static_cast<int>(language);
    std::size_t count = 0;
    const ucs::ucs::Row* rows = ucs::ucs::ucs_rows_for_language(index, &count);
    windows::show_ucs_window(rows, count, ucs::ucs::languages.data(), ucs::ucs::languages.size(), index, false, false,
                             minimal);
  };
  flood([&](int i) { show(i % 2 == 0 ? ucs::ucs::Language::english : ucs::ucs::Language::french, false); });
  show(ucs::ucs::Language::korean, true);
  EXPECT_GT(base::HeapUse::running(), 0u) << "a show waiting holds the heap";

  desk.sim().loop().drain();
  constexpr std::string_view title = "Universal Category System";
  EXPECT_EQ(fronts(desk, title), 1);
  const WindowText w = window(desk, title);
  EXPECT_EQ(w.button, "🇰🇷");
  ASSERT_EQ(w.rows.size(), 753u);
  EXPECT_EQ(w.rows[0][1], "공기");
  EXPECT_EQ(w.height, 44 + 22) << "minimal, as the last show asked: collapsed to the search row";
  EXPECT_EQ(base::HeapUse::running(), 0u);
}

// A hot-key list show holds the table it lists, not rows: the rows are made by the show that
// runs, and each show lets go of its table once it has run or given way to a later one.
std::atomic<int> rows_made{0};

windows::HotkeyRow row_of(const hotkeys::Hotkey& binding) {
  ++rows_made;
  return {"a", "⌘", "global", binding.name.value_or("")};
}

TEST(WindowShows, TheHotkeyListShowsOnlyTheLastOfTheShowsWaiting) {
  InstalledDesktop desk;
  rows_made = 0;
  std::mutex lock;
  std::vector<std::weak_ptr<const void>> tables;  // every show's
  auto show = [&](const std::vector<std::string>& names) {
    auto table = std::make_shared<std::vector<hotkeys::Hotkey>>();
    for (const auto& name : names) table->push_back({.name = name});
    {
      std::lock_guard guard(lock);
      tables.emplace_back(table);
    }
    windows::show_hotkey_window({*table, table}, &row_of);
  };
  flood([&](int i) { show({"show " + std::to_string(i)}); });
  show({"last", "one"});
  EXPECT_GT(base::HeapUse::running(), 0u) << "a show waiting holds the heap";
  EXPECT_EQ(rows_made, 0) << "no show has run";
  ASSERT_EQ(tables.size(), posters * shows_each + 1u);
  EXPECT_EQ(std::count_if(tables.begin(), tables.end(), [](const auto& t) { return !t.expired(); }), 1)
      << "only the show waiting holds its table";
  EXPECT_FALSE(tables.back().expired());

  desk.sim().loop().drain();
  constexpr std::string_view title = "zimbrel Hotkeys";
  EXPECT_EQ(fronts(desk, title), 1);
  const std::vector<std::vector<std::string>> last{{"a", "⌘", "global", "last"}, {"a", "⌘", "global", "one"}};
  EXPECT_EQ(window(desk, title).rows, last);
  EXPECT_EQ(rows_made, 2) << "rows made once, by the show that ran";
  EXPECT_TRUE(tables.back().expired()) << "the show that ran let go of its table";
  EXPECT_EQ(base::HeapUse::running(), 0u);

  // An empty table (bindings with no owner, that last) shows an empty list.
  windows::show_hotkey_window({}, &row_of);
  desk.sim().loop().drain();
  EXPECT_EQ(fronts(desk, title), 2);
  EXPECT_TRUE(window(desk, title).rows.empty());
}

}  // namespace
}  // namespace zimbrel::test
