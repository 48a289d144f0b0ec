#pragma once
// Files as tests read and write them: whole, byte for byte.
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <map>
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

// How many times `needle` stands in `text`, not overlapping.
inline std::size_t count_of(std::string_view text, std::string_view needle) {
  std::size_t n = 0;
  for (auto at = text.find(needle); at != std::string_view::npos; at = text.find(needle, at + needle.size())) ++n;
  return n;
}

// Writes `text` as the whole content of a file (created or truncated).
inline void write_file(const std::filesystem::path& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// Every entry of a folder with its content ("<dir>" for a folder); empty when there is no folder.
using Listing = std::map<std::string, std::string>;
inline Listing listing(const std::filesystem::path& dir) {
  Listing out;
  if (!std::filesystem::exists(dir)) return out;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    out[e.path().filename().string()] = e.is_directory() ? "<dir>" : read_file(e.path());
  return out;
}

// Makes the entries of a listing in `dir` (created when missing).
inline void make_listing(const std::filesystem::path& dir, const Listing& files) {
  std::filesystem::create_directories(dir);
  for (const auto& [name, content] : files) {
    if (content == "<dir>")
      std::filesystem::create_directory(dir / name);
    else
      write_file(dir / name, content);
  }
}

}  // namespace zimbrel::test
