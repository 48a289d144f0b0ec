#pragma once
// The UCS category tables: one table of display rows per language over the compiled-in list,
// published once at start-up, each written once at its first read, read-only afterwards.
#include <array>
#include <cstddef>
#include <expected>
#include <memory_resource>
#include <span>
#include <vector>

#include "base/error.hpp"
#include "ucs/list/compiled.hpp"
#include "ucs/tables/search.hpp"
#include "vocab/ucs/ucs.hpp"

namespace zimbrel::ucs::ucs {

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

// Every language, in `Language` order.
extern const std::array<LanguageEntry, language_count> languages;

// The rows of each language, in `Language` order.
using Tables = std::array<std::span<const Row>, language_count>;

// Warns on standard error when the list had malformed lines, then makes one table per
// language: the rows from `arena`, their texts those of the list itself, which must outlive
// them. Fails only with OutOfMemory. Publishes nothing.
std::expected<Tables, Error> make_tables(const CompiledList& list, std::pmr::memory_resource& arena);

// Start-up: warns as `make_tables` does, takes the memory of the compiled-in list's tables from
// the process arena and publishes them; each language's rows are written at its first read.
// Fails only with OutOfMemory.
Status build();

// The table of a language (0-19): its first row, and its length stored in `count`. Any other
// index gives nullptr and 0. Empty until `build` has run. Safe from any thread.
const Row* ucs_rows_for_language(int index, std::size_t* count);

// Every row of a list in one language, as the search reads them.
std::vector<TextRow> text_rows(const CompiledList& list, std::size_t language);

}  // namespace zimbrel::ucs::ucs
