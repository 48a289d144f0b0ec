#include "ucs/tables/search.hpp"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <numeric>

namespace zimbrel::ucs::ucs {

namespace {

// The blanks a query is trimmed and split at: space separators and the tab.
bool is_blank(UChar32 c) { return c == '\t' || u_charType(c) == U_SPACE_SEPARATOR; }

}  // namespace

std::string fold(std::string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  // Compatibility decomposition takes width and accents apart; the marks are dropped; the
  // case-folding composition puts the rest back together in one form.
  static const icu::Normalizer2* decompose = icu::Normalizer2::getNFKDInstance(status);
  static const icu::Normalizer2* fold_case = icu::Normalizer2::getNFKCCasefoldInstance(status);
  if (decompose == nullptr || fold_case == nullptr) return std::string(text);
  status = U_ZERO_ERROR;
  icu::UnicodeString apart =
      decompose->normalize(icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), text.size())), status);
  icu::UnicodeString bare;
  for (int32_t i = 0; i < apart.length();) {
    UChar32 c = apart.char32At(i);
    if (u_charType(c) != U_NON_SPACING_MARK) bare.append(c);
    i += U16_LENGTH(c);
  }
  icu::UnicodeString folded = fold_case->normalize(bare, status);
  std::string out;
  if (U_FAILURE(status)) return out;
  folded.toUTF8String(out);
  return out;
}

std::optional<std::string> fold_within(std::string_view text, std::size_t limit) {
  UErrorCode status = U_ZERO_ERROR;
  static const icu::Normalizer2* decompose = icu::Normalizer2::getNFKDInstance(status);
  static const icu::Normalizer2* fold_case = icu::Normalizer2::getNFKCCasefoldInstance(status);
  if (decompose == nullptr || fold_case == nullptr) return fold(text);
  // The text is taken in pieces that begin where a normalizer has a boundary before the
  // character, so each piece normalizes on its own to what the whole would give there: the
  // decomposition in pieces of the text, the folding composition in pieces of what is left
  // once the marks are gone. What the composition has finished is final output.
  //
  // Runs without such a boundary are where the cost could grow with the text rather than with
  // the limit, and each is handled once per code point:
  // - a character whose decomposition is all non-spacing marks with a combining class is
  //   dropped as it comes: the fold drops those marks anyway, and as canonical ordering only
  //   moves them among other marks, the rest comes out in the same order without them;
  // - the last composition boundary is remembered as characters arrive, not looked for again;
  // - what a run still to be composed will give is bounded from below, so that a run too long
  //   for the limit is given up while it grows: every character that does not fold to nothing
  //   gives at least one code point, and composition joins at most `most_joined` into one.
  constexpr int32_t piece = 32;           // code points gathered before looking for a cut
  constexpr std::size_t most_joined = 4;  // the longest canonical decomposition (U+1F82)
  // Whether `c` folds to nothing (the default ignorables such as U+00AD).
  auto folds_away = [](UChar32 c) {
    icu::UnicodeString mapping;
    return fold_case->getDecomposition(c, mapping) && mapping.isEmpty();
  };
  // The characters of `c`'s decomposition that survive the fold, or -1 when all of them are
  // non-spacing marks with a combining class.
  auto survivors = [&](UChar32 c) {
    icu::UnicodeString apart;
    if (!decompose->getDecomposition(c, apart)) {
      if (u_charType(c) != U_NON_SPACING_MARK) return folds_away(c) ? 0 : 1;
      return u_getCombiningClass(c) != 0 ? -1 : 0;
    }
    int kept = 0;
    bool marks = true;
    for (int32_t i = 0; i < apart.length();) {
      UChar32 x = apart.char32At(i);
      i += U16_LENGTH(x);
      const bool mark = u_charType(x) == U_NON_SPACING_MARK;
      marks = marks && mark && u_getCombiningClass(x) != 0;
      if (!mark && !folds_away(x)) ++kept;
    }
    return marks ? -1 : kept;
  };
  status = U_ZERO_ERROR;
  icu::UnicodeString raw, decomposed, bare;
  std::string out;
  int32_t count = 0;            // code points in `raw`
  std::size_t raw_weight = 0;   // at least what `raw` will give (counted past a piece)
  int32_t boundary = 0;         // the last composition boundary in `bare` (0: none)
  std::size_t tail_weight = 0;  // at least what `bare` gives from `boundary` on (counted past a piece)
  auto drop_marks = [&] {
    decompose->normalize(raw, decomposed, status);
    for (int32_t i = 0; i < decomposed.length();) {
      UChar32 c = decomposed.char32At(i);
      i += U16_LENGTH(c);
      if (u_charType(c) == U_NON_SPACING_MARK) continue;
      if (bare.length() > 0 && fold_case->hasBoundaryBefore(c)) {
        boundary = bare.length();
        tail_weight = 0;
      }
      if (bare.length() - boundary >= piece && !folds_away(c)) ++tail_weight;
      bare.append(c);
    }
    raw.remove();
    count = 0;
    raw_weight = 0;
  };
  // Composes `bare` up to its last boundary (all of it when `all`).
  auto compose = [&](bool all) {
    const int32_t cut = all ? bare.length() : boundary;
    if (cut == 0) return;
    icu::UnicodeString head(bare, 0, cut);
    fold_case->normalize(head, status).toUTF8String(out);
    bare.remove(0, cut);
    boundary = 0;
  };
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  const auto n = static_cast<int32_t>(text.size());
  for (int32_t i = 0; i < n;) {
    UChar32 c = 0;
    U8_NEXT(s, i, n, c);
    if (c < 0) c = 0xFFFD;
    // A character with a boundary before it begins with one of class zero, so it is never all
    // marks: the test is needed only without one.
    const bool cut_here = decompose->hasBoundaryBefore(c);
    int kept = cut_here ? -2 : survivors(c);  // -2: not asked yet
    if (kept == -1) continue;
    if (count >= piece && cut_here) {
      drop_marks();
      if (bare.length() >= piece) compose(false);
      if (U_FAILURE(status)) return std::string();
    }
    if (count >= piece) raw_weight += static_cast<std::size_t>(kept == -2 ? survivors(c) : kept);
    raw.append(c);
    ++count;
    if (out.size() + (raw_weight + tail_weight + most_joined - 1) / most_joined > limit) return std::nullopt;
  }
  drop_marks();
  compose(true);
  if (U_FAILURE(status)) return std::string();
  if (out.size() > limit) return std::nullopt;
  return out;
}

std::vector<std::string_view> query_words(std::string_view query) {
  std::vector<std::string_view> words;
  const auto* s = reinterpret_cast<const uint8_t*>(query.data());
  const auto n = static_cast<int32_t>(query.size());
  int32_t start = -1;
  for (int32_t i = 0; i < n;) {
    int32_t at = i;
    UChar32 c = 0;
    U8_NEXT(s, i, n, c);
    if (c >= 0 && is_blank(c)) {
      if (start >= 0) words.push_back(query.substr(start, at - start));
      start = -1;
    } else if (start < 0) {
      start = at;
    }
  }
  if (start >= 0) words.push_back(query.substr(start));
  return words;
}

SearchTable::SearchTable(const std::vector<TextRow>& rows) {
  folded_.reserve(rows.size());
  for (const auto& row : rows) {
    auto& f = folded_.emplace_back();
    for (std::size_t c = 0; c < searched_columns; ++c) {
      f[c] = fold(row[c]);
      longest_[c] = std::max(longest_[c], f[c].size());
    }
  }
}

std::vector<std::size_t> SearchTable::search(std::string_view query) const {
  std::vector<std::size_t> result;
  auto raw = query_words(query);
  if (raw.empty()) {
    result.resize(folded_.size());
    std::iota(result.begin(), result.end(), std::size_t{0});
    return result;
  }
  // A word longer than every text cannot occur in any: no need to fold all of it, nor to scan.
  const std::size_t longest = *std::max_element(longest_.begin(), longest_.end());
  std::vector<std::string> words;
  words.reserve(raw.size());
  std::size_t longest_word = 0;
  for (auto w : raw) {
    auto folded = fold_within(w, longest);
    if (!folded) return result;
    longest_word = std::max(longest_word, folded->size());
    words.push_back(std::move(*folded));
  }

  std::vector<std::size_t> later;
  for (std::size_t column = 0; column < searched_columns; ++column) {
    if (longest_word > longest_[column]) continue;
    for (std::size_t r = 0; r < folded_.size(); ++r) {
      const std::string& text = folded_[r][column];
      bool all = true;
      for (const auto& w : words) {
        if (text.find(w) == std::string::npos) {
          all = false;
          break;
        }
      }
      if (!all) continue;
      (text.starts_with(words.front()) ? result : later).push_back(r);
    }
    if (!result.empty() || !later.empty()) break;
  }
  result.insert(result.end(), later.begin(), later.end());
  return result;
}

}  // namespace zimbrel::ucs::ucs
