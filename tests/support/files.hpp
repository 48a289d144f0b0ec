#pragma once
// Files as tests read and write them: whole, byte for byte.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace zimbrel::test {

// The whole content of a file; "" when it cannot be read.
inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Writes `text` as the whole content of a file (created or truncated).
inline void write_file(const std::filesystem::path& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

}  // namespace zimbrel::test
