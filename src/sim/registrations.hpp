#pragma once
// What the daemon has registered with the simulated machine: accessibility observers, key
// taps, global hot keys, MIDI sources, input ports and their connections.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/accessibility.hpp"
#include "platform/input.hpp"
#include "platform/midi.hpp"

namespace zimbrel::sim {

struct ObserverRec {
  platform::Pid pid = platform::no_pid;
  platform::ObserverCallback callback;
  bool attached = false;
  bool released = false;
  std::vector<std::pair<std::uint64_t, std::string>> registrations;  // element, notification
};

struct TapRec {
  std::uint64_t mask = 0;
  platform::TapCallback callback;
  bool enabled = true;
  bool in_run_loop = false;
};

struct HotkeyRec {
  std::uint32_t key_code = 0;
  std::uint32_t modifiers = 0;
  platform::HotkeyId id;
};

struct MidiSourceRec {
  std::uint64_t id = 0;
  std::optional<std::string> name;
};

struct MidiPortRec {
  std::uint64_t id = 0;
  platform::MidiReceive receive;
};

struct MidiConnection {
  std::uint64_t port = 0;
  std::uint64_t source = 0;
  std::uint64_t ref = 0;
};

}  // namespace zimbrel::sim
