#pragma once
// The UCS category tables: the compiled-in list parsed once at start-up into one table of
// display rows per language, read-only afterwards.
#include <array>
#include <cstddef>
#include <memory_resource>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "ucs/search.hpp"
#include "vocab/ucs/ucs.hpp"

namespace zimbrel::ucs::ucs {

inline constexpr std::size_t language_count = 20;
// Columns a line needs to be a row.
inline constexpr std::size_t list_columns = 63;

// One display row handed to the window code: NUL-terminated UTF-8 texts. The explanation is
// the English one in every language.
struct Row {
  const char* catid = nullptr;
  const char* category = nullptr;
  const char* subcategory = nullptr;
  const char* synonyms = nullptr;
  const char* explanation = nullptr;
};

// A language as the browser's language menu shows it: its flag and its own name.
struct LanguageEntry {
  const char* flag = nullptr;
  const char* name = nullptr;
};

// The 20 languages in `Language` order.
extern const std::array<LanguageEntry, language_count> languages;

// One line of the list that is a row: 62 texts pointing into the list (no copies): CatID,
// Explanations, then Category, SubCategory and Synonyms of each language in `Language` order.
using ParsedRow = std::array<std::string_view, 62>;

struct ParsedList {
  std::vector<ParsedRow> rows;
  std::size_t malformed = 0;  // lines with fewer than 63 fields, empty ones included
};

// Splits the list into rows (the header line is skipped). Never fails.
ParsedList parse_list(std::string_view text);

// The five texts of a parsed row in one language: catid, category, subcategory, synonyms,
// explanation.
std::array<std::string_view, 5> row_texts(const ParsedRow& row, std::size_t language);

// Every row of a parsed list in one language, as the search reads them.
std::vector<TextRow> text_rows(const ParsedList& list, std::size_t language);

// Start-up: parses `text`, warns on standard error about malformed lines, and builds and
// publishes the 20 tables from `arena` (which must live as long as the process). Fails only
// with OutOfMemory. Runs once, before any thread that reads the tables exists.
Status build(std::string_view text, std::pmr::memory_resource& arena);

// The table of a language (0-19): its first row, and its length stored in `count`. Any other
// index gives nullptr and 0. Empty until `build` has run.
const Row* ucs_rows_for_language(int index, std::size_t* count);

}  // namespace zimbrel::ucs::ucs
