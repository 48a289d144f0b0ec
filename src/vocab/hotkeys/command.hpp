#pragma once
// The root of the command vocabulary: everything the daemon can do is one `Command`.
#include <variant>

#include "vocab/config/command.hpp"
#include "vocab/hotkeys/describe.hpp"
#include "vocab/macos/actions.hpp"
#include "vocab/protools/protools.hpp"
#include "vocab/soundminer/soundminer.hpp"
#include "vocab/ucs/ucs.hpp"

namespace zimbrel::hotkeys {

// Tags: protools, soundminer, macos, config, ucs.
struct Command {
  std::variant<protools::protools::Commands, soundminer::soundminer::Commands, macos::actions::Command, config::Command,
               ucs::ucs::Command>
      value;
  bool operator==(const Command&) const = default;
};

}  // namespace zimbrel::hotkeys

namespace zimbrel::describe {

template <>
struct Union<hotkeys::Command> {
  static constexpr std::string_view name = "hotkeys.Command";
  static constexpr std::array<std::string_view, 5> tags = {"protools", "soundminer", "macos", "config", "ucs"};
};

}  // namespace zimbrel::describe
