// The UCS tables: the delivered list in every language, the line rules on small texts, and the
// generator's output for a list with awkward bytes.
#include <gtest/gtest.h>

#include <memory_resource>
#include <string>

#include "base/arena.hpp"
#include "support/stderr_capture.hpp"
#include "ucs/tables/category_list.hpp"
#include "ucs/tables/tables.hpp"

namespace zimbrel::ucs::ucs {

// tests/ucs/fixtures/tricky_list.csv as the build compiles it.
const CompiledList& fixture_list();

namespace {

// The header is a UTF-8 byte order mark and a header line ended by CRLF. The text helper joins the
// lines that follow with CRLF and adds no line end after the last one.
constexpr std::string_view header =
    "\xEF\xBB\xBF"
    "Category,SubCategory,CatID,...\r\n";

// A line of `n` fields "f0,f1,...".
std::string line(std::size_t n) {
  // For example, line(3) gives "f0,f1,f2". A full row here has 63 fields, so line(62) is short.
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += (i ? "," : "") + std::string("f") + std::to_string(i);
  return out;
}

TEST(UcsTables, TheDeliveredListGives753RowsInEveryLanguageAndNoWarning) {
  test::StderrCapture err;
  // Building from the delivered list must write nothing to standard error.
  ASSERT_TRUE(build());
  EXPECT_EQ(err.text(), "");
  for (int lang = 0; lang < static_cast<int>(language_count); ++lang) {
    std::size_t n = 0;
    const Row* rows = ucs_rows_for_language(lang, &n);
    ASSERT_NE(rows, nullptr) << lang;
    EXPECT_EQ(n, 753u) << lang;
  }
  std::size_t n = 0;
  // The count is overwritten on each call; only the pointers are used. Index 1 holds French rows,
  // 9 Japanese and 19 Korean, as the assertions below show.
  const Row* en = ucs_rows_for_language(0, &n);
  const Row* fr = ucs_rows_for_language(1, &n);
  const Row* ja = ucs_rows_for_language(9, &n);
  const Row* kr = ucs_rows_for_language(19, &n);
  EXPECT_STREQ(en[0].catid, "AIRBlow");
  EXPECT_STREQ(en[0].category, "AIR");
  EXPECT_STREQ(en[0].subcategory, "BLOW");
  // A quoted list of synonyms is one field without its quotes.
  EXPECT_STREQ(en[0].synonyms, "compressed air, depressurise, release, puff, sputter, flutter, purge");
  EXPECT_STREQ(fr[0].subcategory, "SOUFFLE");
  EXPECT_STREQ(fr[0].synonyms, "air comprimé, dépressuriser, relâcher, souffler, cracher, flotter, purger");
  EXPECT_STREQ(kr[0].category, "공기");
  // The explanation is the English one in every language.
  EXPECT_STREQ(ja[0].catid, "AIRBlow");
  EXPECT_STREQ(ja[0].category, "空気");
  EXPECT_STREQ(ja[0].explanation, en[0].explanation);
  EXPECT_STREQ(en[0].explanation, "Steady air blows, like from a compressed can of air.");
  EXPECT_STREQ(languages[3].flag, "🇩🇪");
  EXPECT_STREQ(languages[3].name, "Deutsch");
}

TEST(UcsTables, OnlyLanguagesZeroToNineteenHaveATable) {
  for (int index : {-1, 20, 1000}) {
    // The count starts at 99, so the test sees it reset to 0 for an index out of range.
    std::size_t n = 99;
    EXPECT_EQ(ucs_rows_for_language(index, &n), nullptr) << index;
    EXPECT_EQ(n, 0u) << index;
  }
}

struct LineCase {
  std::string name;
  std::string text;
  std::size_t rows;
  std::string warning;  // "" for none
};

class UcsLines : public testing::TestWithParam<LineCase> {};

TEST_P(UcsLines, RowsAndMalformedLines) {
  const auto& c = GetParam();
  // The text is compiled, then handed to make_tables as a view. Every language's table must hold
  // the same number of rows, and the warning line gives the count of skipped lines.
  const CompiledListData list = compile_list(c.text);
  base::Arena arena;
  test::StderrCapture err;
  auto tables = make_tables(list.view(), arena);
  ASSERT_TRUE(tables);
  for (const auto& rows : *tables) EXPECT_EQ(rows.size(), c.rows);
  EXPECT_EQ(err.text(),
            c.warning.empty() ? "" : "warning: UCS: skipped " + c.warning + " malformed row(s) in _categorylist.csv\n");
}

std::string text(std::initializer_list<std::string> lines) {
  std::string out(header);
  bool first = true;
  for (const auto& l : lines) {
    out += (first ? "" : "\r\n") + l;
    first = false;
  }
  return out;
}

INSTANTIATE_TEST_SUITE_P(Cases, UcsLines,
                         testing::Values(LineCase{"two_rows", text({line(63), line(63)}), 2, ""},
                                         LineCase{"extra_fields_ignored", text({line(70)}), 1, ""},
                                         LineCase{"one_short_line", text({line(63), line(62)}), 1, "1"},
                                         LineCase{"two_short_lines", text({line(62), line(63), line(62)}), 1, "2"},
                                         LineCase{"line_end_after_the_last_line", text({line(63)}) + "\r\n", 1, "1"},
                                         LineCase{"empty_line", text({line(63), "", line(63)}), 2, "1"},
                                         LineCase{"quoted_commas_do_not_split", text({"\"a,b\"," + line(61)}), 0, "1"},
                                         LineCase{"no_line_feed_at_all", "Category,SubCategory", 0, ""},
                                         LineCase{"header_only", std::string(header), 0, "1"}),
                         [](const auto& info) { return info.param.name; });

TEST(UcsLines, FieldsLoseLineEndsAndOnePairOfQuotes) {
  // The fields are: "A,B" quoted, an empty quoted field, CatX, short, a quoted text with doubled
  // quotes, "x, y", then g6 to g62, 63 fields in all.
  std::string l = "\"A,B\",\"\",CatX,short,\"say \"\"hi\"\"\",\"x, y\"";
  for (std::size_t i = 6; i < 63; ++i) l += ",g" + std::to_string(i);
  // The parsed rows point into this string, so it must outlive the list; a temporary would leave
  // the rows dangling.
  const std::string list_text = text({l});  // the rows point into it
  ParsedList list = parse_list(list_text);
  ASSERT_EQ(list.rows.size(), 1u);
  EXPECT_EQ(list.malformed, 0u);
  // Language 0 maps field 2 to index 0, field 0 to 1, field 1 to 2, field 5 to 3 and field 4 to 4.
  // For language 19 the assertions show index 1 taking field 60 and index 3 taking field 62.
  auto en = row_texts(list.rows[0], 0);
  EXPECT_EQ(en[0], "CatX");
  EXPECT_EQ(en[1], "A,B");
  EXPECT_EQ(en[2], "");
  EXPECT_EQ(en[3], "x, y");
  EXPECT_EQ(en[4], "say \"\"hi\"\"");  // a doubled quote stays in the text
  auto kr = row_texts(list.rows[0], 19);
  EXPECT_EQ(kr[1], "g60");
  EXPECT_EQ(kr[3], "g62");
}

TEST(UcsTables, MakingTablesPublishesNothingAndFailsOnlyForMemory) {
  ASSERT_TRUE(build());
  std::size_t before = 0;
  const Row* published = ucs_rows_for_language(0, &before);
  {
    base::Arena scratch;
    const CompiledListData list = compile_list(text({line(63)}));
    ASSERT_TRUE(make_tables(list.view(), scratch));
  }
  // The published tables are still the compiled-in list's, and still readable.
  std::size_t n = 0;
  // Building tables in a scratch arena leaves the published pointer and count unchanged, and the
  // published rows are still readable after that arena is gone.
  EXPECT_EQ(ucs_rows_for_language(0, &n), published);
  EXPECT_EQ(n, before);
  EXPECT_STREQ(published[0].catid, "AIRBlow");

  // The null memory resource fails every allocation, so make_tables must report OutOfMemory rather
  // than fail in another way.
  auto none = make_tables(category_list(), *std::pmr::null_memory_resource());
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error(), Error::OutOfMemory);
}

// The generator keeps every byte: backslashes, question marks, digits after a backslash,
// quotes kept inside a field, tabs, multi-byte characters; and it counts the short line.
TEST(UcsTables, TheGeneratedListKeepsEveryByte) {
  const CompiledList& list = fixture_list();
  base::Arena arena;
  test::StderrCapture err;
  auto tables = make_tables(list, arena);
  ASSERT_TRUE(tables);
  // The fixture holds one short line, which is skipped with a single warning.
  EXPECT_EQ(err.text(), "warning: UCS: skipped 1 malformed row(s) in _categorylist.csv\n");
  const auto& en = (*tables)[0];
  ASSERT_EQ(en.size(), 2u);
  EXPECT_STREQ(en[0].category, "Back\\slash");
  EXPECT_STREQ(en[0].subcategory, "Quoted, with comma");
  // Writing "?\?" keeps the two question marks from forming a trigraph in the source. The
  // backslash before 012 is a literal backslash followed by digits, not an octal escape.
  EXPECT_STREQ(en[0].catid, "ID?\?/1\\012");
  EXPECT_STREQ(en[0].explanation, "Ünïcödé 日本語 🇯🇵");
  EXPECT_STREQ(en[0].synonyms, "a \"\"b\"\" c");
  EXPECT_STREQ(en[1].catid, "ID2");
  EXPECT_STREQ(en[1].explanation, "Tab\there");
  EXPECT_STREQ(en[1].synonyms, "");
  // Equal texts are one copy.
  EXPECT_EQ(en[0].category, en[1].category);
  const auto& kr = (*tables)[19];
  EXPECT_STREQ(kr[1].category, "g60");
  EXPECT_STREQ(kr[1].synonyms, "g62");
  // The Korean row shares the English explanation's pointer, not just an equal text.
  EXPECT_EQ(kr[0].explanation, en[0].explanation);
}

}  // namespace
}  // namespace zimbrel::ucs::ucs
