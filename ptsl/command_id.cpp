#include "command_id.hpp"

#include <array>

namespace ptsl::ptsl {
namespace {

constexpr std::int32_t kCommandCount = 166;

// One entry per number from 0 to 165: true where the number is a command.
constexpr std::array<bool, kCommandCount> kIsCommand = [] {
  std::array<bool, kCommandCount> table{};
  table.fill(true);
  for (std::int32_t gap : {60, 139, 140, 141, 142, 144, 145, 148, 149, 150, 151, 152, 158}) {
    table[gap] = false;
  }
  return table;
}();

}  // namespace

std::optional<CommandId> command_from_number(std::int32_t number) {
  if (number < 0 || number >= kCommandCount || !kIsCommand[number]) return std::nullopt;
  return static_cast<CommandId>(number);
}

}  // namespace ptsl::ptsl
