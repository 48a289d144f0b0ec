/*
 * Parses the category list text once and builds, from one arena, a table of display rows per
 * language that readers fetch by index. build runs parse_list, copies each row's CatID and
 * explanation once into a shared run, and copies each language's category, subcategory and
 * synonyms into that language's own run; every Row points at these NUL-terminated copies. Each
 * table's pointer and count are stored with release ordering and loaded with acquire in
 * ucs_rows_for_language. text_rows gives the same per-language view as owned strings for the
 * search.
 */
#include "ucs/tables.hpp"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

#include "base/log.hpp"

namespace zimbrel::ucs::ucs {

// clang-format off
const std::array<LanguageEntry, language_count> languages{{
    {"🇺🇸", "English"},
    {"🇫🇷", "Français"},
    {"🇵🇱", "Polski"},
    {"🇩🇪", "Deutsch"},
    {"🇵🇹", "Português"},
    {"🇧🇷", "Português (Brasil)"},
    {"🇨🇳", "简体中文"},
    {"🇹🇼", "繁體中文 (臺灣)"},
    {"🇪🇸", "Español"},
    {"🇯🇵", "日本語"},
    {"🇳🇴", "Norsk"},
    {"🇩🇰", "Dansk"},
    {"🇸🇪", "Svenska"},
    {"🇫🇮", "Suomi"},
    {"🇷🇺", "Русский"},
    {"🇺🇦", "Українська"},
    {"🇮🇹", "Italiano"},
    {"🇳🇱", "Nederlands"},
    {"🇹🇷", "Türkçe"},
    {"🇰🇷", "한국어"},
}};
// clang-format on

namespace {

// One language's table, published pointer first, then count (each with release ordering).
struct Table {
  std::atomic<const Row*> rows{nullptr};
  std::atomic<std::size_t> count{0};
};
// Indexed by language; a table not yet built reads as nullptr and zero.
std::array<Table, language_count> tables;

// Drops line ends at both ends, then one pair of enclosing double quotes.
std::string_view clean(std::string_view field) {
  auto line_end = [](char c) { return c == '\r' || c == '\n'; };
  while (!field.empty() && line_end(field.front())) field.remove_prefix(1);
  while (!field.empty() && line_end(field.back())) field.remove_suffix(1);
  // A lone quote is kept as it is; only a pair around at least nothing is stripped.
  if (field.size() >= 2 && field.front() == '"' && field.back() == '"') field = field.substr(1, field.size() - 2);
  return field;
}

// The fields of one line: commas outside double quotes separate them; each quote toggles.
void split_fields(std::string_view line, std::vector<std::string_view>& fields) {
  fields.clear();
  bool quoted = false;
  std::size_t start = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') {
      // A doubled quote toggles twice and leaves quoting unchanged; inner quotes stay in the
      // field, since clean strips only the outer pair.
      quoted = !quoted;
    } else if (line[i] == ',' && !quoted) {
      fields.push_back(clean(line.substr(start, i - start)));
      start = i + 1;
    }
  }
  // The text after the last comma is always a field, so an empty line gives one empty field.
  fields.push_back(clean(line.substr(start)));
}

}  // namespace

ParsedList parse_list(std::string_view text) {
  ParsedList out;
  std::size_t pos = text.find('\n');
  // Text with no newline is only a header: no rows, nothing counted malformed.
  if (pos == std::string_view::npos) return out;
  std::string_view rest = text.substr(pos + 1);
  // A row needs 62 commas: no more rows than that allows, however many lines there are.
  const auto lines = static_cast<std::size_t>(std::count(rest.begin(), rest.end(), '\n')) + 1;
  // Example: 630 bytes after the header allow at most 630/62+1 = 11 rows, however many blank lines
  // there are.
  out.rows.reserve(std::min(lines, rest.size() / (list_columns - 1) + 1));
  std::vector<std::string_view> fields;
  while (true) {
    std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    split_fields(line, fields);
    // Fields past the 63rd are ignored; the empty piece after a trailing newline counts as
    // malformed.
    if (fields.size() >= list_columns) {
      ParsedRow& row = out.rows.emplace_back();
      row[0] = fields[2];  // CatID
      row[1] = fields[4];  // Explanations
      row[2] = fields[0];  // English: Category, SubCategory, Synonyms
      row[3] = fields[1];
      row[4] = fields[5];
      // Fields 6 to 62 fill cells 5 to 61, three per language after English.
      for (std::size_t k = 0; k < 3 * (language_count - 1); ++k) row[5 + k] = fields[6 + k];
    } else {
      ++out.malformed;
    }
    if (end == std::string_view::npos) break;
    rest = rest.substr(end + 1);
  }
  return out;
}

std::array<std::string_view, 5> row_texts(const ParsedRow& row, std::size_t language) {
  // Language 1 starts at cell 5: 2 + 3*1.
  const std::size_t base = 2 + 3 * language;
  return {row[0], row[base], row[base + 1], row[base + 2], row[1]};
}

std::vector<TextRow> text_rows(const ParsedList& list, std::size_t language) {
  std::vector<TextRow> out;
  out.reserve(list.rows.size());
  for (const auto& row : list.rows) {
    const auto t = row_texts(row, language);
    out.push_back({std::string(t[0]), std::string(t[1]), std::string(t[2]), std::string(t[3]), std::string(t[4])});
  }
  return out;
}

Status build(std::string_view text, std::pmr::memory_resource& arena) {
  try {
    ParsedList list = parse_list(text);
    if (list.malformed != 0) {
      log::level(log::Level::warning,
                 fmt::format("UCS: skipped {} malformed row(s) in _categorylist.csv", list.malformed));
    }
    // Texts are copied in runs of NUL-terminated copies. The CatID and the explanation are the
    // same in every language: one copy of each serves the 20 tables.
    const std::size_t n = list.rows.size();
    auto copies = [&arena](std::size_t bytes) {
      // Each returned closure writes texts back to back into one run, so the caller must count
      // every text plus its NUL.
      char* out = static_cast<char*>(arena.allocate(std::max<std::size_t>(bytes, 1), 1));
      return [out](std::string_view text) mutable {
        const char* start = out;
        if (!text.empty()) std::memcpy(out, text.data(), text.size());
        out[text.size()] = '\0';
        out += text.size() + 1;
        return start;
      };
    };
    std::size_t shared_bytes = 0;
    // Plus 2 for the NULs after the CatID and the explanation.
    for (const auto& row : list.rows) shared_bytes += row[0].size() + row[1].size() + 2;
    auto copy_shared = copies(shared_bytes);
    std::vector<std::pair<const char*, const char*>> shared(n);  // catid, explanation
    for (std::size_t i = 0; i < n; ++i) shared[i] = {copy_shared(list.rows[i][0]), copy_shared(list.rows[i][1])};

    for (std::size_t lang = 0; lang < language_count; ++lang) {
      // Room for one row is taken even when the list has no rows.
      auto* rows = static_cast<Row*>(arena.allocate(sizeof(Row) * std::max<std::size_t>(n, 1), alignof(Row)));
      std::size_t bytes = 0;
      for (const auto& row : list.rows) {
        auto t = row_texts(row, lang);
        bytes += t[1].size() + t[2].size() + t[3].size() + 3;
      }
      auto copy = copies(bytes);
      for (std::size_t i = 0; i < n; ++i) {
        auto t = row_texts(list.rows[i], lang);
        rows[i] = Row{shared[i].first, copy(t[1]), copy(t[2]), copy(t[3]), shared[i].second};
      }
      // Earlier languages are readable while later ones are still being built.
      tables[lang].rows.store(rows, std::memory_order_release);
      tables[lang].count.store(list.rows.size(), std::memory_order_release);
    }
    return {};
  } catch (const std::bad_alloc&) {
    // Languages published before the failure stay in place.
    return fail(Error::OutOfMemory);
  }
}

const Row* ucs_rows_for_language(int index, std::size_t* count) {
  // Cleared first so every early return reports zero rows.
  if (count != nullptr) *count = 0;
  if (index < 0 || index >= static_cast<int>(language_count)) return nullptr;
  const Table& t = tables[static_cast<std::size_t>(index)];
  const Row* rows = t.rows.load(std::memory_order_acquire);
  if (count != nullptr) *count = t.count.load(std::memory_order_acquire);
  return rows;
}

}  // namespace zimbrel::ucs::ucs
