#pragma once
// The UCS browser's search: a query's words matched in the four searchable columns
// (CatID, category, subcategory, synonyms), ignoring case, accents and character width, and
// ranked: the first column with any match gives the result, rows whose text begins with the
// first word ahead of the others, each group in table order.
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zimbrel::ucs::ucs {

// A row as the window holds it: catid, category, subcategory, synonyms, explanation.
using TextRow = std::array<std::string, 5>;
inline constexpr std::size_t searched_columns = 4;

// The text with case, accents (non-spacing marks) and width folded away, so that two texts
// that the search takes as equal fold to the same bytes. Ill-formed UTF-8 folds to U+FFFD.
std::string fold(std::string_view text);

// The same fold, given up (nothing) as soon as the folded text is known to be longer than
// `limit` bytes: its cost follows `limit`, not the text's length, for any text that does not
// fold to almost nothing (one that does, a run of soft hyphens say, is read whole, once).
std::optional<std::string> fold_within(std::string_view text, std::size_t limit);

// The query's words: trimmed and split at blanks (space separators and tab, not line
// breaks), empty pieces dropped, in typed order. No words for a query of blanks.
std::vector<std::string_view> query_words(std::string_view query);

// The rows of one language made ready for searching: their searchable texts folded once.
class SearchTable {
 public:
  SearchTable() = default;
  explicit SearchTable(const std::vector<TextRow>& rows);

  std::size_t size() const { return folded_.size(); }
  // The ranked result of `query` as indices into the rows; every row in order when the query
  // has no words; empty when no column matches every word.
  std::vector<std::size_t> search(std::string_view query) const;

 private:
  std::vector<std::array<std::string, searched_columns>> folded_;
  // The longest folded text of each column: a longer word cannot occur in it.
  std::array<std::size_t, searched_columns> longest_{};
};

}  // namespace zimbrel::ucs::ucs
