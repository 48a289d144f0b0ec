#pragma once
// A realistic configuration of any size for the benches: the built-in bindings (every kind of
// command, multi-tap items, MIDI, application and window scopes) cycled, each copy with a name
// of its own and a trigger of its own among every key, flag set and MIDI note.
#include <algorithm>
#include <string>
#include <vector>

#include "config/builtin.hpp"
#include "config/json.hpp"
#include "vocab/hotkeys/hotkey.hpp"

namespace zimbrel::bench {

inline std::vector<hotkeys::Hotkey> realistic_bindings(std::size_t count) {
  using event_tap::keys::Code;
  using event_tap::keys::Modifier;
  const auto builtin = config::builtin_bindings();
  std::vector<Code> codes;
  for (const auto& m : describe::Enum<Code>::members) codes.push_back(m.value);
  const Modifier mods[] = {Modifier::cmd, Modifier::opt, Modifier::ctrl, Modifier::shift};
  std::vector<hotkeys::Hotkey> out;
  out.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    hotkeys::Hotkey h = builtin[i % builtin.size()];
    h.name = h.name.value_or("Binding") + " (set " + std::to_string(i / builtin.size() + 1) + ")";
    if (h.key) {
      h.key = codes[i % codes.size()];
      h.modifiers.emplace();
      for (unsigned bit = 0; bit < 4; ++bit)
        if ((i / codes.size()) & (1u << bit)) h.modifiers->push_back(mods[bit]);
    }
    if (h.midi) h.midi->note = static_cast<std::uint8_t>(i % 128);
    out.push_back(std::move(h));
  }
  return out;
}

// The JSON form of enough realistic bindings to reach about `bytes`.
inline std::string realistic_json(std::size_t bytes) {
  const std::size_t per_binding = config::json::write_hotkeys(realistic_bindings(830)).size() / 830;
  return config::json::write_hotkeys(realistic_bindings(std::max<std::size_t>(1, bytes / per_binding)));
}

}  // namespace zimbrel::bench
