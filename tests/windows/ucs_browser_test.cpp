// The UCS browser in the real daemon: opened by the `ucs` command, typed into, clicked and
// keyed through the simulated desktop, read back with the pasteboard.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "support/daemon.hpp"
#include "support/flood.hpp"
#include "windows/last_request.hpp"
#include "windows/window_text.hpp"

namespace zimbrel::test {
namespace {

constexpr std::string_view title = "Universal Category System";

class UcsBrowser : public testing::Test {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(daemon.start_serving()); }
  void TearDown() override { daemon.quit(); }

  void show(std::string_view ucs_json) {
    ASSERT_EQ(daemon.request("EXEC {\"ucs\":" + std::string(ucs_json) + "}"), "OK\n");
    until([](const WindowText& w) { return w.visible && w.search.empty(); });
  }
  void act(std::string_view verb) { ASSERT_TRUE(daemon.desktop().ok("ui " + std::string(verb))) << verb; }
  WindowText window() { return window_text(daemon.desktop().request("view " + std::string(title)), title); }
  // Waits until the browser shows what `shows` accepts; the last readout.
  WindowText until(const std::function<bool(const WindowText&)>& shows) {
    WindowText w;
    bool ok = eventually(
        [&] {
          w = window();
          return shows(w);
        },
        5s);
    EXPECT_TRUE(ok) << daemon.desktop().request("ui").substr(0, 3000);
    return w;
  }
  WindowText typed(std::string_view text) {
    act("type " + std::string(text));
    return until([&](const WindowText& w) { return w.search.ends_with(text); });
  }
  std::string pasteboard() {
    auto reply = daemon.desktop().request("pasteboard");
    return reply.starts_with("OK\n") ? reply.substr(3, reply.size() - 4) : "";
  }

  Daemon daemon;
};

std::vector<std::string> lower(std::vector<std::string> texts) {
  for (auto& t : texts) std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return std::tolower(c); });
  return texts;
}

TEST_F(UcsBrowser, ShowUcsThenWoodAndReturnCopiesTheFirstRankedCatIdAndHides) {
  ASSERT_EQ(daemon.request("RUN Show UCS"), "OK\n");
  // Minimal: collapsed to the search row until a query finds something.
  auto w = until([](const WindowText& w) { return w.visible && w.rows.size() == 753; });
  EXPECT_EQ(w.first_responder, "search_field");
  until([](const WindowText& w) { return w.height == 44 + 22; });
  w = typed("wood");
  w = until([](const WindowText& w) { return w.rows.size() == 12 && w.height == 480 + 22; });
  EXPECT_EQ(w.column(0).front(), "WOODBrk");
  act("key 36");
  w = until([](const WindowText& w) { return !w.visible; });
  EXPECT_TRUE(w.app_hidden);
  EXPECT_EQ(pasteboard(), "WOODBrk_");
}

TEST_F(UcsBrowser, MinimalCollapsesWithoutMatchesAndFirstShowListsEveryRow) {
  show(R"({"minimal":true})");
  until([](const WindowText& w) { return w.visible && w.height == 66 && w.selected == 0; });
  typed("glass");
  until([](const WindowText& w) { return w.height == 502 && w.rows.size() == 8; });
  typed("zq");  // "glasszq" finds nothing
  until([](const WindowText& w) { return w.height == 66 && w.rows.empty() && w.detail == "[]"; });
  // A show without minimal expands again and lists every row, the first selected with its detail.
  show(R"({"minimal":false})");
  until([](const WindowText& w) {
    return w.height == 502 && w.rows.size() == 753 && w.selected == 0 &&
           w.detail.starts_with("[\"AIRBlow\"(monospaced-semibold,label)\": Steady air blows");
  });
}

TEST_F(UcsBrowser, ResizingLaysOutAndTheExpandedHeightIsRemembered) {
  show(R"({"minimal":true})");
  typed("wood");
  until([](const WindowText& w) { return w.height == 502; });
  act("resize 600 300");  // content 600 x 278
  auto has = [&](std::string_view text) { return daemon.desktop().request("ui").find(text) != std::string::npos; };
  ASSERT_TRUE(eventually([&] { return has("search_field frame=64,244 526x24"); }, 5s));
  EXPECT_TRUE(has("button bezel_style=1 font=\"system 16\" frame=10,242 46x28"));
  EXPECT_TRUE(has("scroll_view autohides_scrollers=true frame=0,0 600x208"));
  // The CatID cells are set in the monospaced font, the others in the system font.
  EXPECT_TRUE(has(R"(cell_font="monospaced" identifier="catid")"));
  for (std::string_view id : {"category", "subcategory", "synonyms"}) {
    EXPECT_TRUE(has(R"(cell_font="system" identifier=")" + std::string(id) + "\"")) << id;
  }
  // Collapsed by a search without matches, then expanded again to the size the user chose.
  typed("zq");
  until([](const WindowText& w) { return w.height == 66 && w.rows.empty(); });
  act("key 51");
  act("key 51");
  until([](const WindowText& w) { return w.height == 300 && w.rows.size() == 12; });
  // Escape in the table hides at once, search text and all.
  act("select 1");
  act("key 53");
  until([](const WindowText& w) { return !w.visible && w.search == "wood"; });
}

TEST_F(UcsBrowser, EachColumnSortsBothWaysAndTheSortStays) {
  show("{}");
  typed("wood");
  until([](const WindowText& w) { return w.rows.size() == 12; });
  const char* columns[] = {"catid", "category", "subcategory", "synonyms"};
  for (std::size_t c = 0; c < 4; ++c) {
    // A click sorts ascending, the next one descending; the first row is selected again.
    for (bool ascending : {true, false}) {
      act(std::string("header ") + columns[c]);
      until([&](const WindowText& w) {
        auto shown = lower(w.column(c));
        return !w.sort.empty() && w.sort[0] == columns[c] + std::string(ascending ? ":asc" : ":desc") &&
               w.rows.size() == 12 && w.selected == 0 &&
               (ascending ? std::is_sorted(shown.begin(), shown.end()) : std::is_sorted(shown.rbegin(), shown.rend()));
      });
    }
  }
  // A later show keeps the sort: synonyms descending over every row.
  show("{}");
  until([](const WindowText& w) {
    auto shown = lower(w.column(3));
    return w.rows.size() == 753 && !w.sort.empty() && w.sort[0] == "synonyms:desc" && shown.front() > shown.back();
  });
}

TEST_F(UcsBrowser, AutoCopyFollowsTheSelectionOnlyWhileAQueryIsTyped) {
  show(R"({"autocopy":true})");
  until([](const WindowText& w) { return w.visible && w.rows.size() == 753; });
  // No query: a click copies nothing.
  act("select 2");
  until([](const WindowText& w) { return w.selected == 2 && w.first_responder == "table_view"; });
  EXPECT_EQ(daemon.desktop().request("pasteboard"), "ERR empty\n");
  // The table has the focus: a letter goes to the search field.
  act("key 0 w");
  typed("ood");
  until([](const WindowText& w) { return w.search == "wood" && w.first_responder == "search_field"; });
  EXPECT_TRUE(eventually([&] { return pasteboard() == "WOODBrk"; }, 5s)) << pasteboard();
  act("select 2");
  EXPECT_TRUE(eventually([&] { return pasteboard() == "WOODFric"; }, 5s)) << pasteboard();
  // Delete in the table edits the search too; Command-letter stays with the table.
  act("key 51");
  until([](const WindowText& w) { return w.search == "woo"; });
  act("select 0");
  act("key 0 x 0x100000");
  act("key 51");
  until([](const WindowText& w) { return w.search == "wo"; });
  // Escape clears a search, then hides; a commit on an empty list does nothing.
  act("key 53");
  until([](const WindowText& w) { return w.search.empty() && w.visible; });
  typed("nothingmatcheszq");
  until([](const WindowText& w) { return w.rows.empty(); });
  const std::string before = pasteboard();  // each keystroke with a result copied its first row
  act("key 36");
  act("key 53");
  until([](const WindowText& w) { return w.search.empty() && w.visible; });
  act("key 53");
  until([](const WindowText& w) { return !w.visible; });
  EXPECT_EQ(pasteboard(), before);
}

TEST_F(UcsBrowser, AutoCopyAppendsTheUnderscoreWhenAsked) {
  show(R"({"autocopy":true,"add_underscore":true})");
  typed("squeak");
  EXPECT_TRUE(eventually([&] { return pasteboard() == "TOONSqk_"; }, 5s)) << pasteboard();
}

TEST_F(UcsBrowser, ArrowsMoveTheSelectionAndReturnCommitsIt) {
  show("{}");
  typed("wood");
  until([](const WindowText& w) { return w.rows.size() == 12 && w.selected == 0; });
  act("key 125");
  act("key 125");
  until([](const WindowText& w) { return w.selected == 2 && w.detail.starts_with("[\"WOODFric\""); });
  act("key 126");
  until([](const WindowText& w) { return w.selected == 1; });
  EXPECT_EQ(daemon.desktop().request("pasteboard"), "ERR empty\n");  // no auto-copy
  act("key 36");
  until([](const WindowText& w) { return !w.visible; });
  EXPECT_EQ(pasteboard(), "WOODCrsh");
  // A one-row result: down stays on it, up from the top stays at the top.
  show("{}");
  typed("squeak");
  until([](const WindowText& w) { return w.rows.size() == 1; });
  act("key 125");
  act("key 126");
  act("key 126");
  act("double 0");
  until([](const WindowText& w) { return !w.visible; });
  EXPECT_EQ(pasteboard(), "TOONSqk");
}

TEST_F(UcsBrowser, TheLanguageMenuKeepsTheQuery) {
  show(R"({"language":"english"})");
  typed("wood");
  until([](const WindowText& w) { return w.rows.size() == 12; });
  act("click 🇺🇸");
  ASSERT_TRUE(eventually([&] { return daemon.desktop().request("ui").find("popped menu") != std::string::npos; }, 5s));
  auto ui = daemon.desktop().request("ui");
  EXPECT_NE(ui.find("title=\"🇩🇪   Deutsch\""), std::string::npos) << ui;
  act("choose 3");
  auto w = until([](const WindowText& w) { return w.button == "🇩🇪" && !w.rows.empty() && w.rows[0][1] == "HOLZ"; });
  EXPECT_EQ(w.search, "wood");
  EXPECT_EQ(w.rows.size(), 12u);
  // The next show brings back the command's language and empties the search.
  show(R"({"language":"korean"})");
  until([](const WindowText& w) {
    return w.button == "🇰🇷" && w.search.empty() && w.rows.size() == 753 && w.rows[0][1] == "공기";
  });
}

TEST_F(UcsBrowser, AFloodOfShowsIsAnsweredAndTheBrowserShowsTheLastRequest) {
  constexpr int clients = 4, each = 200;
  const int answered = flood(daemon, clients, each, [](int i) {
    return i % 2 == 0 ? R"(EXEC {"ucs":{"language":"english"}})" : R"(EXEC {"ucs":{"language":"french"}})";
  });
  EXPECT_EQ(answered, clients * each);
  // Whatever of the flood is still waiting gives way to the last request: its language, and
  // minimal with no query, collapsed to the search row.
  EXPECT_TRUE(asked_until_shown(
      daemon, R"(EXEC {"ucs":{"language":"korean","minimal":true}})", [&] { return window(); },
      [](const WindowText& w) {
        return w.visible && w.button == "🇰🇷" && w.rows.size() == 753 && w.rows[0][1] == "공기" && w.height == 66;
      }));
}

}  // namespace
}  // namespace zimbrel::test
