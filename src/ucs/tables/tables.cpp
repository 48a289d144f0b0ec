#include "ucs/tables/tables.hpp"

#include <algorithm>
#include <atomic>
#include <new>

#include "base/arena.hpp"
#include "base/log.hpp"
#include "base/os/prefault.hpp"
#include "ucs/tables/category_list.hpp"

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
std::array<Table, language_count> published;

}  // namespace

std::expected<Tables, Error> make_tables(const CompiledList& list, std::pmr::memory_resource& arena) {
  if (list.malformed != 0) {
    log::level(log::Level::warning,
               fmt::format("UCS: skipped {} malformed row(s) in _categorylist.csv", list.malformed));
  }
  const std::size_t n = list.rows();
  // The 20 tables lie end to end in one allocation, filled at once: its pages are made present
  // together rather than faulted in one by one as the rows reach them.
  const std::size_t stride = std::max<std::size_t>(n, 1);
  Tables tables;
  try {
    const std::size_t bytes = sizeof(Row) * stride * language_count;
    auto* all = static_cast<Row*>(arena.allocate(bytes, alignof(Row)));
    base::os::prefault_for_writing(all, bytes);
    for (std::size_t lang = 0; lang < language_count; ++lang) {
      Row* rows = all + lang * stride;
      const std::size_t at = language_cell(lang);
      for (std::size_t i = 0; i < n; ++i) {
        rows[i] = Row{list.text(i, 0), list.text(i, at), list.text(i, at + 1), list.text(i, at + 2), list.text(i, 1)};
      }
      tables[lang] = {rows, n};
    }
  } catch (const std::bad_alloc&) {
    return std::unexpected(Error::OutOfMemory);
  }
  return tables;
}

Status build() {
  auto tables = make_tables(category_list(), base::arena());
  if (!tables) return fail(tables.error());
  for (std::size_t lang = 0; lang < language_count; ++lang) {
    published[lang].rows.store((*tables)[lang].data(), std::memory_order_release);
    published[lang].count.store((*tables)[lang].size(), std::memory_order_release);
  }
  return {};
}

const Row* ucs_rows_for_language(int index, std::size_t* count) {
  if (count != nullptr) *count = 0;
  if (index < 0 || index >= static_cast<int>(language_count)) return nullptr;
  const Table& t = published[static_cast<std::size_t>(index)];
  const Row* rows = t.rows.load(std::memory_order_acquire);
  if (count != nullptr) *count = t.count.load(std::memory_order_acquire);
  return rows;
}

std::vector<TextRow> text_rows(const CompiledList& list, std::size_t language) {
  std::vector<TextRow> out;
  out.reserve(list.rows());
  const std::size_t at = language_cell(language);
  for (std::size_t i = 0; i < list.rows(); ++i) {
    out.push_back({list.text(i, 0), list.text(i, at), list.text(i, at + 1), list.text(i, at + 2), list.text(i, 1)});
  }
  return out;
}

}  // namespace zimbrel::ucs::ucs
