#pragma once
// The PTSL command numbers this library accepts.
#include <cstdint>
#include <optional>

namespace ptsl::ptsl {

// A PTSL command number known to be a command (carried as int32 on the wire).
enum class CommandId : std::int32_t {
  register_connection = 70,
};

// The command for a number, or nothing when the number is not a command:
// 0 to 165, less the 13 numbers the service leaves unused.
std::optional<CommandId> command_from_number(std::int32_t number);

}  // namespace ptsl::ptsl
