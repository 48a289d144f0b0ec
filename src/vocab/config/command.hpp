#pragma once
// The `config` command: configuration file and hot-key switch.
#include <cstdint>

#include "vocab/hotkeys/describe.hpp"

namespace zimbrel::config {

#define ZIMBREL_CONFIG_COMMAND(X) X(Export) X(ExportJson) X(Open) X(Reload) X(ToggleHotkeys)
enum class Command : std::uint8_t { ZIMBREL_CONFIG_COMMAND(ZIMBREL_ENUM_ID) };

}  // namespace zimbrel::config

namespace zimbrel::describe {

template <>
struct Enum<config::Command> {
  using E = config::Command;
  static constexpr std::string_view name = "config.Command";
  static constexpr std::array members{ZIMBREL_CONFIG_COMMAND(ZIMBREL_ENUM_MEMBER)};
};

}  // namespace zimbrel::describe
