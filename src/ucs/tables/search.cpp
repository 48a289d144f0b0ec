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
  constexpr int32_t piece = 32;  // code points gathered before looking for a cut
  status = U_ZERO_ERROR;
  icu::UnicodeString raw, bare;
  std::string out;
  auto drop_marks = [&] {
    icu::UnicodeString apart = decompose->normalize(raw, status);
    for (int32_t i = 0; i < apart.length();) {
      UChar32 c = apart.char32At(i);
      if (u_charType(c) != U_NON_SPACING_MARK) bare.append(c);
      i += U16_LENGTH(c);
    }
    raw.remove();
  };
  // Composes `bare` up to its last boundary (all of it when `all`).
  auto compose = [&](bool all) {
    int32_t cut = bare.length();
    if (!all) {
      cut = 0;
      for (int32_t i = bare.length(); i > 0;) {
        i = bare.moveIndex32(i, -1);
        if (i > 0 && fold_case->hasBoundaryBefore(bare.char32At(i))) {
          cut = i;
          break;
        }
      }
    }
    if (cut == 0) return;
    icu::UnicodeString head(bare, 0, cut);
    fold_case->normalize(head, status).toUTF8String(out);
    bare.remove(0, cut);
  };
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  const auto n = static_cast<int32_t>(text.size());
  int32_t count = 0;
  for (int32_t i = 0; i < n;) {
    UChar32 c = 0;
    U8_NEXT(s, i, n, c);
    if (c < 0) c = 0xFFFD;
    if (count >= piece && decompose->hasBoundaryBefore(c)) {
      drop_marks();
      if (bare.length() >= piece) compose(false);
      if (U_FAILURE(status)) return std::string();
      if (out.size() > limit) return std::nullopt;
      count = 0;
    }
    raw.append(c);
    ++count;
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
