#pragma once
// Reading the UCS category list ("_categorylist.csv"): a header line, then one line per
// category of comma-separated fields, a field with commas enclosed in double quotes. Pure:
// it runs in the build's table generator, in tests and in the fuzz target.
#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

namespace zimbrel::ucs::ucs {

inline constexpr std::size_t language_count = 20;
// Columns a line needs to be a row.
inline constexpr std::size_t list_columns = 63;
// The texts kept of a row: CatID, Explanations, then Category, SubCategory and Synonyms of
// each language in `Language` order.
inline constexpr std::size_t row_cells = 2 + 3 * language_count;

// One line of the list that is a row, its texts pointing into the list (no copies).
using ParsedRow = std::array<std::string_view, row_cells>;

struct ParsedList {
  std::vector<ParsedRow> rows;
  std::size_t malformed = 0;  // lines with fewer than 63 fields, empty ones included
};

// Splits the list into rows (the header line is skipped). Never fails.
ParsedList parse_list(std::string_view text);

// Where a language's texts sit in a row: its category; the subcategory and synonyms follow.
constexpr std::size_t language_cell(std::size_t language) { return 2 + 3 * language; }

// The five texts of a parsed row in one language: catid, category, subcategory, synonyms,
// explanation.
std::array<std::string_view, 5> row_texts(const ParsedRow& row, std::size_t language);

}  // namespace zimbrel::ucs::ucs
