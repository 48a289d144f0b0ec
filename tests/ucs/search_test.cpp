// The UCS search on the delivered list: ranking by column, case, accents and width.
#include <gtest/gtest.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/arena.hpp"
#include "base/utf8.hpp"
#include "ucs/tables/category_list.hpp"
#include "ucs/tables/search.hpp"
#include "ucs/tables/tables.hpp"

namespace zimbrel::ucs::ucs {
namespace {

// The rows of one language of the delivered list, as the window holds them.
std::vector<TextRow> language_rows(Language language) {
  return text_rows(category_list(), static_cast<std::size_t>(language));
}

std::vector<std::string> catids(Language language, std::string_view query) {
  const auto rows = language_rows(language);
  SearchTable table(rows);
  std::vector<std::string> out;
  for (std::size_t i : table.search(query)) out.push_back(rows[i][0]);
  return out;
}

struct SearchCase {
  std::string name;
  Language language;
  std::string query;
  std::vector<std::string> expected;
};

class UcsSearch : public testing::TestWithParam<SearchCase> {};

TEST_P(UcsSearch, RanksTheFirstColumnThatMatches) {
  const auto& c = GetParam();
  EXPECT_EQ(catids(c.language, c.query), c.expected);
}

const std::vector<std::string> wood{"WOODBrk",  "WOODCrsh", "WOODFric", "WOODHandl", "WOODImpt", "WOODMisc",
                                    "WOODMvmt", "WOODTonl", "DOORWood", "DRWRWood",  "RAINWood", "WNDWWood"};
const std::vector<std::string> glass{"GLASBrk",  "GLASCrsh", "GLASFric", "GLASHndl",
                                     "GLASImpt", "GLASMisc", "GLASMvmt", "GLASTonl"};

INSTANTIATE_TEST_SUITE_P(English, UcsSearch,
                         testing::Values(
                             // The CatID column matches: those beginning with the word first; synonyms never looked at.
                             SearchCase{"wood", Language::english, "wood", wood},
                             SearchCase{"wood_upper_with_blanks", Language::english, " \tWOOD  ", wood},
                             // No CatID holds "glass": the category column; subcategories are not reached.
                             SearchCase{"glass", Language::english, "glass", glass},
                             // Both words in one CatID, in either order.
                             SearchCase{"door_creak", Language::english, "door creak", {"DOORCreak"}},
                             SearchCase{"creak_door", Language::english, "creak door", {"DOORCreak"}},
                             SearchCase{"squeak_in_a_subcategory", Language::english, "squeak", {"TOONSqk"}},
                             // Words in different columns of a row do not make a match.
                             SearchCase{"words_spread_over_columns", Language::english, "blow compressed", {}},
                             SearchCase{"nothing", Language::english, "xyzzyq", {}},
                             // Full-width letters find their normal forms.
                             SearchCase{"full_width", Language::english, "ｗｏｏｄ", wood},
                             SearchCase{"full_width_japanese_rows", Language::japanese, "ＷＯＯＤ", wood},
                             // Half-width katakana without the voiced mark find the full-width "ガラス" (glass).
                             SearchCase{"half_width_katakana", Language::japanese, "ｶﾗｽ", glass},
                             SearchCase{"japanese_category", Language::japanese, "ガラス", glass}),
                         [](const auto& info) { return info.param.name; });

TEST(UcsSearch, AnEmptyOrBlankQueryListsEveryRowInOrder) {
  for (std::string_view q : {"", "   ", "\t \xC2\xA0"}) {
    auto ids = catids(Language::english, q);
    ASSERT_EQ(ids.size(), 753u) << q;
    EXPECT_EQ(ids.front(), "AIRBlow");
  }
}

TEST(UcsSearch, AccentsAndCaseAreIgnoredInFrenchRows) {
  const auto rows = language_rows(Language::french);
  SearchTable table(rows);
  std::size_t electricity = 0;
  for (const auto& r : rows) electricity += r[1] == "ÉLECTRICITÉ" ? 1 : 0;
  ASSERT_GT(electricity, 0u);
  for (std::string_view q : {"electricite", "ÉLECTRICITÉ", "Électricité"}) {
    auto found = table.search(q);
    EXPECT_EQ(found.size(), electricity) << q;
    for (std::size_t i : found) EXPECT_EQ(rows[i][1], "ÉLECTRICITÉ") << q;
  }
  // An accent-free word finds an accented synonym.
  auto found = table.search("depressuriser");
  ASSERT_FALSE(found.empty());
  EXPECT_EQ(rows[found.front()][0], "AIRBlow");
}

// Typing on long past every text: a word longer than every text, once folded, finds nothing;
// one that is long only as typed still finds what its folded form finds.
TEST(UcsSearch, LongWordsAreMeasuredFolded) {
  std::string marked = "wood";
  for (int i = 0; i < 400; ++i) marked += "\xCC\x81";  // combining acute accents, dropped by the fold
  EXPECT_EQ(catids(Language::english, marked), wood);
  std::string full_width;
  for (int i = 0; i < 200; ++i) full_width += "\xEF\xBD\x97";  // 600 bytes folding to 200 "w"
  EXPECT_EQ(catids(Language::english, full_width), std::vector<std::string>{});

  std::string longest;  // the longest CatID, as long as a word in that column can be and match
  for (const auto& row : language_rows(Language::english)) {
    if (row[0].size() > longest.size()) longest = row[0];
  }
  ASSERT_FALSE(catids(Language::english, longest).empty());
  EXPECT_EQ(catids(Language::english, longest).front(), longest);
  std::string many = "wood ";
  for (int i = 0; i < 2000; ++i) many += "wood";
  EXPECT_EQ(catids(Language::english, many), std::vector<std::string>{});
}

// `times` copies of each code point of `run` in turn, as UTF-8, after `lead`.
std::string repeated(std::string lead, std::u32string_view run, int times) {
  for (int i = 0; i < times; ++i) {
    for (char32_t c : run) utf8::append(lead, c);
  }
  return lead;
}

// The fold that gives up past a length is the fold whenever that is within the length, and
// gives up only when it is longer: also where normalization works across characters
// (accents, Hangul jamo, compatibility forms, ill-formed bytes), in texts longer than the
// pieces it takes them in, and in long runs with nowhere to cut: characters that compose only
// with what precedes them, characters the fold deletes, marks of several classes that
// decomposition sorts.
TEST(UcsSearch, FoldWithinALimitIsTheFold) {
  std::string jamo, mixed;
  for (int i = 0; i < 70; ++i) jamo += "\xE1\x84\x80\xE1\x85\xA1";  // L + V: composes to a syllable
  for (int i = 0; i < 40; ++i) mixed += "E\xCC\x81\xEF\xBC\xA1\xC3\x9F\xFF\xE3\x82\xAB\xE3\x82\x99 ";
  const std::string texts[] = {
      "",
      "Wood",
      std::string(300, 'A'),
      jamo,
      mixed,
      repeated("", U"\u0BBE", 300),                                          // composes only after U+0BC6
      repeated("\u0BC6", U"\u0BBE", 300),                                    // the first pair composes
      repeated("\u1100", U"\u1161", 300),                                    // vowels after one consonant
      repeated("", U"\u00AD", 300),                                          // soft hyphens fold to nothing
      repeated("\u0BC6", U"\u00AD", 300) + "\u0BBE",                         // ... and compose across
      repeated("\u1100", U"\u00AD\u200B", 150) + "\u1161\u11A8",             // ... into a syllable
      repeated(std::string(40, 'a') + "\u0BC6", U"\u00AD", 300) + "\u0BBE",  // ... after a cut
      repeated("a", U"\u0301\u0316", 150),                                   // marks of two classes, dropped
      repeated("a", U"\u0F73\uFF9E\u0F75", 100) + "b",                       // decomposing to marks only
      repeated("a", U"\U0001D165\U0001D16D", 150),                           // spacing marks of two classes
      repeated("\U0001D15F", U"\u0301\U0001D16E\u0316", 100),                // spacing and non-spacing marks
      repeated("", U"\u1100\u1161\u11A8", 100),                              // L + V + T: three composed into one
      repeated("x", U"\u00AD\u0BBE\u0301", 100),                             // all of them
  };
  for (const std::string& text : texts) {
    const std::string whole = fold(text);
    for (std::size_t limit : {std::size_t{0}, std::size_t{10}, whole.size() - 1, whole.size(), whole.size() + 1,
                              whole.size() / 4, std::size_t{1} << 20}) {
      if (limit == static_cast<std::size_t>(-1)) continue;
      const auto expected = whole.size() <= limit ? std::optional<std::string>(whole) : std::nullopt;
      EXPECT_EQ(fold_within(text, limit), expected) << text << " within " << limit;
    }
  }
}

// The fold that gives up early counts on composition joining at most four code points into
// one: no character's canonical decomposition is longer in the Unicode data ICU carries.
TEST(UcsSearch, NoCharacterDecomposesIntoMoreThanFour) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
  ASSERT_TRUE(U_SUCCESS(status));
  int32_t longest = 0;
  for (UChar32 c = 0; c <= 0x10FFFF; ++c) {
    icu::UnicodeString apart;
    if (nfd->getDecomposition(c, apart)) longest = std::max(longest, apart.countChar32());
  }
  EXPECT_EQ(longest, 4);
}

TEST(UcsSearch, QueryWordsSplitAtBlanksOnly) {
  EXPECT_EQ(query_words(" a\tb\xC2\xA0"
                        "c  "),
            (std::vector<std::string_view>{"a", "b", "c"}));
  EXPECT_EQ(query_words("a\nb"), (std::vector<std::string_view>{"a\nb"}));  // a line break is no blank
  EXPECT_TRUE(query_words(" \t ").empty());
}

}  // namespace
}  // namespace zimbrel::ucs::ucs
