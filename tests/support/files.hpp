#pragma once
// Files as tests read them: whole, byte for byte.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace zimbrel::test {

// The whole content of a file; "" when it cannot be read.
inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace zimbrel::test
