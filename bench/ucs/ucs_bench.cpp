// The UCS category tables and search. Not a test: it prints medians of alternating rounds.
//
// Start-up: the daemon's time from start to its control socket accepting (with the 20 tables
// built on the way), beside the in-process build of the 20 tables alone; goal: accepting
// within 20 ms with every language built.
// Search: microseconds per keystroke while typing a query letter by letter (each keystroke a
// whole search of the 753 rows), for one and for three words, in English and in Japanese, and
// the keystroke that makes one word 8,000 or 32,000 characters long; goal: at most 200 us. The floor: a plain
// case-folded (ASCII) substring scan of the same rows and columns, in the same rounds; the ratio is search / floor.
// The long query: the bounded fold a query word goes through (up to the longest folded text of
// the English rows, as the search bounds it) against the plain fold, on 65,536 code points of
// each kind of text with nowhere to cut; goal: its cost follows the limit, so well under the
// plain fold (a ratio far below 1) for every kind that folds past the limit; soft hyphens fold to
// nothing and are read whole by both.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/arena.hpp"
#include "base/utf8.hpp"
#include "common/accepting.hpp"
#include "common/rounds.hpp"
#include "support/support.hpp"
#include "ucs/tables/category_list.hpp"
#include "ucs/tables/search.hpp"
#include "ucs/tables/tables.hpp"

using namespace zimbrel;
using Clock = std::chrono::steady_clock;

namespace {

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

std::vector<ucs::ucs::TextRow> rows_of(std::size_t language) {
  return ucs::ucs::text_rows(ucs::ucs::category_list(), language);
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The floor: rows lower-cased once; per keystroke the words lower-cased and looked for.
struct PlainScan {
  std::vector<std::array<std::string, 4>> rows;
  explicit PlainScan(const std::vector<ucs::ucs::TextRow>& r) {
    for (const auto& row : r) rows.push_back({lower(row[0]), lower(row[1]), lower(row[2]), lower(row[3])});
  }
  std::size_t search(std::string_view query) const {
    std::vector<std::string> words;
    for (auto w : ucs::ucs::query_words(query)) words.push_back(lower(w));
    std::size_t hits = 0;
    for (std::size_t c = 0; c < 4 && hits == 0; ++c) {
      for (const auto& row : rows) {
        bool all = true;
        for (const auto& w : words) all = all && row[c].find(w) != std::string::npos;
        hits += all ? 1 : 0;
      }
    }
    return hits;
  }
};

// Microseconds per keystroke over typing `query` one character (UTF-8 sequence) at a time.
template <class Search>
double per_keystroke(const Search& search, const std::string& query) {
  std::vector<std::string> prefixes;
  for (std::size_t i = 1; i <= query.size(); ++i) {
    if (i == query.size() || (static_cast<unsigned char>(query[i]) & 0xC0) != 0x80)
      prefixes.push_back(query.substr(0, i));
  }
  std::size_t sink = 0;
  const auto begin = Clock::now();
  for (const auto& p : prefixes) sink += search(p);
  const double us = std::chrono::duration<double, std::micro>(Clock::now() - begin).count();
  if (sink == static_cast<std::size_t>(-1)) std::puts("");
  return us / static_cast<double>(prefixes.size());
}

// `text` with `run`'s code points appended in turn until it holds `count` code points.
std::string filled(std::u32string text, std::u32string_view run, std::size_t count) {
  for (std::size_t i = 0; text.size() < count; ++i) text += run[i % run.size()];
  std::string out;
  for (char32_t c : text) utf8::append(out, c);
  return out;
}

double daemon_start_ms() {
  test::TempHome home;
  std::filesystem::create_directories(home.path() + "/Library/Application Support/zimbrel");
  test::Env env = test::base_env(home.path());
  env["ZIMBREL_SIM_SOCKET"] = home.path() + "/desktop.sock";
  bench::Accepting accepting(home.daemon_socket());
  const auto begin = Clock::now();
  auto daemon = test::Program::start(ZIMBREL_BINARY, env);
  if (!daemon) return -1;
  return accepting.since(begin);
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;

  // Start-up: the daemon, and the tables alone, in alternating rounds.
  std::vector<double> daemon_ms, build_ms;
  for (int r = 0; r < rounds; ++r) {
    daemon_ms.push_back(daemon_start_ms());
    base::Arena arena;
    const auto begin = Clock::now();
    (void)ucs::ucs::make_tables(ucs::ucs::category_list(), arena);
    build_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - begin).count());
  }
  const double start = median(daemon_ms), tables = median(build_ms);
  std::printf("start-up: socket accepting after %.2f ms with the tables (%.2f ms without them); goal 20 ms: %.2f\n",
              start, start - tables, start / 20.0);
  std::printf("start-up: the 20 tables alone %.2f ms (%.1f%% of start-up)\n", tables, 100 * tables / start);

  // Search per keystroke.
  struct Query {
    const char* name;
    std::size_t language;
    std::string text;
  };
  const Query queries[] = {
      {"English, one word", 0, "wood"},
      {"English, three words", 0, "door wood creak"},
      {"Japanese, one word", 9, "ガラス"},
      {"Japanese, three words", 9, "ドア 木 きしみ"},
  };
  for (const auto& q : queries) {
    const auto rows = rows_of(q.language);
    const ucs::ucs::SearchTable table(rows);
    const PlainScan floor(rows);
    std::vector<double> ours, plain;
    for (int r = 0; r < rounds * 5; ++r) {
      ours.push_back(per_keystroke([&](const std::string& p) { return table.search(p).size(); }, q.text));
      plain.push_back(per_keystroke([&](const std::string& p) { return floor.search(p); }, q.text));
    }
    const double us = median(ours), base = median(plain);
    std::printf("search %-22s %7.1f us per keystroke (goal 200 us: %.2f); plain scan %6.1f us; ratio %.2f\n", q.name,
                us, us / 200.0, base, us / base);
  }

  // Typing on past every text: the keystroke that makes one word 8,000 or 32,000 characters long.
  const auto english = rows_of(0);
  const ucs::ucs::SearchTable table(english);
  const PlainScan floor(english);
  for (std::size_t length : {8000, 32000}) {
    std::string query;
    while (query.size() < length) query += "Wood";
    std::vector<double> ours, plain;
    for (int r = 0; r < rounds * 5; ++r) {
      std::size_t sink = 0;
      auto begin = Clock::now();
      sink += table.search(query).size();
      ours.push_back(std::chrono::duration<double, std::micro>(Clock::now() - begin).count());
      begin = Clock::now();
      sink += floor.search(query);
      plain.push_back(std::chrono::duration<double, std::micro>(Clock::now() - begin).count());
      if (sink != 0) std::puts("a word longer than every text matched");
    }
    const double us = median(ours), base = median(plain);
    std::printf(
        "search, one word of %5zu characters %7.1f us per keystroke (goal 200 us: %.2f); plain scan %6.1f us; "
        "ratio %.2f\n",
        length, us, us / 200.0, base, us / base);
  }

  // The long query: one word of 65,536 code points with nowhere to cut, folded within the
  // search's limit and folded whole.
  std::size_t limit = 0;
  for (const auto& row : english) {
    for (std::size_t c = 0; c < ucs::ucs::searched_columns; ++c) limit = std::max(limit, ucs::ucs::fold(row[c]).size());
  }
  struct Long {
    const char* name;
    std::string text;
  };
  constexpr std::size_t code_points = 65536;
  const Long long_texts[] = {
      {"U+0BBE repeated", filled(U"", U"\u0BBE", code_points)},
      {"vowel jamo after U+1100", filled(U"\u1100", U"\u1161", code_points)},
      {"soft hyphens", filled(U"", U"\u00AD", code_points)},
      {"two classes of marks", filled(U"a", U"\u0301\u0316", code_points)},
      {"two classes of spacing marks", filled(U"a", U"\U0001D165\U0001D16D", code_points)},
  };
  for (const auto& l : long_texts) {
    bench::Rounds long_rounds;
    std::size_t sink = 0;
    long_rounds.add("bounded", [&] {
      return bench::seconds([&] { sink += ucs::ucs::fold_within(l.text, limit).value_or("").size(); }) * 1e3;
    });
    long_rounds.add("plain", [&] { return bench::seconds([&] { sink += ucs::ucs::fold(l.text).size(); }) * 1e3; });
    long_rounds.run(rounds);
    if (sink == static_cast<std::size_t>(-1)) std::puts("");
    std::printf("fold of 65,536 code points, %-28s within %zu bytes %8.2f ms; plain fold %8.2f ms; ratio %.3f\n",
                l.name, limit, long_rounds.median_of("bounded"), long_rounds.median_of("plain"),
                long_rounds.median_ratio("bounded", "plain"));
  }
}
