/*
 * Compiles the parsed list into a single NUL-separated text pool plus one offset per cell, storing
 * each distinct text once: the cells "A", "B", "A" give the texts "A\0B\0" and the offsets 0, 2,
 * 0.
 */
#include "ucs/list/compiled.hpp"

#include <limits>
#include <stdexcept>
#include <unordered_map>

namespace zimbrel::ucs::ucs {

CompiledListData compile_list(std::string_view text) {
  const ParsedList parsed = parse_list(text);
  CompiledListData out;
  out.malformed = parsed.malformed;
  out.cells.reserve(parsed.rows.size() * row_cells);
  std::unordered_map<std::string_view, std::uint32_t> placed;  // views into `text`
  for (const ParsedRow& row : parsed.rows) {
    for (std::string_view cell : row) {
      auto [at, fresh] = placed.try_emplace(cell, 0);
      if (fresh) {
        // Offsets must fit in 32 bits, so the check counts the cell before its NUL and throws
        // instead of letting an offset wrap.
        if (out.texts.size() + cell.size() >= std::numeric_limits<std::uint32_t>::max()) {
          throw std::length_error("the UCS list's texts exceed 32-bit offsets");
        }
        at->second = static_cast<std::uint32_t>(out.texts.size());
        out.texts.append(cell);
        out.texts.push_back('\0');
      }
      out.cells.push_back(at->second);
    }
  }
  return out;
}

}  // namespace zimbrel::ucs::ucs
