#include "ucs/tables/tables.hpp"

#include <algorithm>
#include <atomic>
#include <mutex>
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

void warn_malformed(const CompiledList& list) {
  if (list.malformed != 0) {
    log::level(log::Level::warning,
               fmt::format("UCS: skipped {} malformed row(s) in _categorylist.csv", list.malformed));
  }
}

// The 20 tables lie end to end in one allocation, one stride of rows per language.
std::size_t stride_of(const CompiledList& list) { return std::max<std::size_t>(list.rows(), 1); }

Row* allocate_all(const CompiledList& list, std::pmr::memory_resource& arena) {
  return static_cast<Row*>(arena.allocate(sizeof(Row) * stride_of(list) * language_count, alignof(Row)));
}

void fill(const CompiledList& list, std::size_t lang, Row* rows) {
  const std::size_t at = language_cell(lang);
  for (std::size_t i = 0; i < list.rows(); ++i) {
    rows[i] = Row{list.text(i, 0), list.text(i, at), list.text(i, at + 1), list.text(i, at + 2), list.text(i, 1)};
  }
}

// The published tables: their memory is taken at start-up, but a language's rows are written
// the first time someone reads that language, so a start costs no stores nor page faults for
// languages nobody opens.
struct Published {
  const CompiledList* list = nullptr;
  Row* all = nullptr;
  std::array<std::once_flag, language_count> filled;
};
std::atomic<Published*> published{nullptr};

}  // namespace

std::expected<Tables, Error> make_tables(const CompiledList& list, std::pmr::memory_resource& arena) {
  warn_malformed(list);
  const std::size_t n = list.rows();
  const std::size_t stride = stride_of(list);
  Tables tables;
  try {
    Row* all = allocate_all(list, arena);
    // Filled at once: its pages are made present together rather than faulted in one by one.
    base::os::prefault_for_writing(all, sizeof(Row) * stride * language_count);
    for (std::size_t lang = 0; lang < language_count; ++lang) {
      Row* rows = all + lang * stride;
      fill(list, lang, rows);
      tables[lang] = {rows, n};
    }
  } catch (const std::bad_alloc&) {
    return std::unexpected(Error::OutOfMemory);
  }
  return tables;
}

Status build() {
  const CompiledList& list = category_list();
  warn_malformed(list);
  try {
    auto* p = new (base::arena().allocate(sizeof(Published), alignof(Published))) Published;
    p->list = &list;
    p->all = allocate_all(list, base::arena());
    published.store(p, std::memory_order_release);  // a table built before stays readable: never freed
  } catch (const std::bad_alloc&) {
    return fail(Error::OutOfMemory);
  }
  return {};
}

const Row* ucs_rows_for_language(int index, std::size_t* count) {
  if (count != nullptr) *count = 0;
  if (index < 0 || index >= static_cast<int>(language_count)) return nullptr;
  Published* p = published.load(std::memory_order_acquire);
  if (p == nullptr) return nullptr;
  const auto lang = static_cast<std::size_t>(index);
  Row* rows = p->all + lang * stride_of(*p->list);
  std::call_once(p->filled[lang], [&] { fill(*p->list, lang, rows); });
  if (count != nullptr) *count = p->list->rows();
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
