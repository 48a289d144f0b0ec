#pragma once
// The UCS list in the form the build compiles into the program: every text of its rows once,
// NUL-terminated, in one block, and for each row the offsets of its texts in that block, in
// `ParsedRow` order. The daemon's tables point straight into it, so start-up neither parses
// nor copies the list.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ucs/list/parse.hpp"

namespace zimbrel::ucs::ucs {

struct CompiledList {
  std::string_view texts;
  std::span<const std::uint32_t> cells;  // `row_cells` per row
  std::size_t malformed = 0;             // lines the parse skipped

  std::size_t rows() const { return cells.size() / row_cells; }
  // A row's text as a NUL-terminated string inside `texts`.
  const char* text(std::size_t row, std::size_t cell) const { return texts.data() + cells[row * row_cells + cell]; }
};

// A compiled list that owns its storage: what the generator writes out as source, and what
// tests make of small lists.
struct CompiledListData {
  std::string texts;
  std::vector<std::uint32_t> cells;
  std::size_t malformed = 0;

  CompiledList view() const { return {texts, cells, malformed}; }
};

// Parses the list and lays its rows out as above; equal texts share one copy. Throws
// std::length_error when the texts do not fit 32-bit offsets.
CompiledListData compile_list(std::string_view text);

}  // namespace zimbrel::ucs::ucs
