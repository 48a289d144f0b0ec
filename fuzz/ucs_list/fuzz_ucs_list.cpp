// Parses the input as the UCS category list: every text of every row must lie inside the
// input, rows plus malformed lines must account for every line after the header, and the
// compiled form must give back every row's texts as the parse found them.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "ucs/list/compiled.hpp"

using namespace zimbrel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto list = ucs::ucs::parse_list(text);
  const auto newline = text.find('\n');
  const std::size_t lines =
      newline == std::string_view::npos ? 0 : std::count(text.begin() + newline, text.end(), '\n');
  if (list.rows.size() + list.malformed != lines) std::abort();
  for (const auto& row : list.rows) {
    for (std::string_view field : row) {
      if (field.data() < text.data() || field.data() + field.size() > text.data() + text.size()) std::abort();
    }
    for (std::size_t lang = 0; lang < ucs::ucs::language_count; ++lang) (void)ucs::ucs::row_texts(row, lang);
  }
  const auto owned = ucs::ucs::compile_list(text);
  const auto compiled = owned.view();
  if (compiled.rows() != list.rows.size() || compiled.malformed != list.malformed) std::abort();
  for (std::size_t r = 0; r < list.rows.size(); ++r) {
    for (std::size_t cell = 0; cell < ucs::ucs::row_cells; ++cell) {
      // Texts may hold NUL bytes of their own: compare the stored bytes, then the terminator.
      const std::string_view want = list.rows[r][cell];
      const char* got = compiled.text(r, cell);
      if (got + want.size() >= compiled.texts.data() + compiled.texts.size()) std::abort();
      if (std::memcmp(got, want.data(), want.size()) != 0 || got[want.size()] != '\0') std::abort();
    }
  }
  return 0;
}
