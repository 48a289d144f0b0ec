// Parses the input as the UCS category list: every text of every row must lie inside the
// input, and rows plus malformed lines must account for every line after the header.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "ucs/tables.hpp"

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
  return 0;
}
