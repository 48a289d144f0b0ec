// Searches the delivered list with the input as the typed query: the result holds each row at
// most once, every row when the query has no words; the fold that gives up past a length is
// the whole fold up to that length.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "ucs/tables/category_list.hpp"
#include "ucs/tables/search.hpp"
#include "ucs/tables/tables.hpp"

using namespace zimbrel;

namespace {

std::vector<ucs::ucs::TextRow> rows_of(std::size_t language) {
  return ucs::ucs::text_rows(ucs::ucs::category_list(), language);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const ucs::ucs::SearchTable english(rows_of(0));
  static const ucs::ucs::SearchTable japanese(rows_of(9));
  const std::string_view query(reinterpret_cast<const char*>(data), size);
  const bool no_words = ucs::ucs::query_words(query).empty();
  for (const auto* table : {&english, &japanese}) {
    auto found = table->search(query);
    std::vector<bool> seen(table->size());
    for (std::size_t i : found) {
      if (i >= seen.size() || seen[i]) std::abort();
      seen[i] = true;
    }
    if (no_words && found.size() != table->size()) std::abort();
  }
  // The fold that gives up past a length agrees with the whole fold on both sides of it.
  const std::string whole = ucs::ucs::fold(query);
  if (ucs::ucs::fold_within(query, whole.size()) != whole) std::abort();
  if (!whole.empty() && ucs::ucs::fold_within(query, whole.size() - 1)) std::abort();
  return 0;
}
