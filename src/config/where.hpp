#pragma once
// Where a reading of a configuration text stopped, for a person looking for the fault.
#include <cstddef>
#include <optional>
#include <string>

#include "base/error.hpp"

namespace zimbrel::config {

struct Where {
  static constexpr std::size_t unknown = static_cast<std::size_t>(-1);
  // The byte offset in the text, or `unknown`.
  std::size_t offset = unknown;
  // The path of the value being read: "[3].command.protools.menu"; empty at the top.
  std::string path;
  // What was wrong there, when the error returned does not say it: the struct-literal reader
  // answers ParseZon for every fault, and keeps the finer one here (UnknownField,
  // InvalidEnumTag, UnexpectedToken...).
  std::optional<Error> fault;
};

}  // namespace zimbrel::config
