#pragma once
// Where a reading of a configuration text stopped, for a person looking for the fault.
#include <cstddef>
#include <string>

namespace zimbrel::config {

struct Where {
  static constexpr std::size_t unknown = static_cast<std::size_t>(-1);
  // The byte offset in the text, or `unknown`.
  std::size_t offset = unknown;
  // The path of the value being read: "[3].command.protools.menu"; empty at the top.
  std::string path;
};

}  // namespace zimbrel::config
