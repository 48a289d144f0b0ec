#pragma once
// The MIDI message a binding listens for, and the trigger a received message becomes.
#include <cstdint>
#include <optional>
#include <string>

#include "vocab/hotkeys/describe.hpp"

namespace zimbrel::event_tap::midi {

#define ZIMBREL_MIDI_MSG(X) X(NoteOff) X(NoteOn) X(CC)
enum class Msg : std::uint8_t { ZIMBREL_MIDI_MSG(ZIMBREL_ENUM_ID) };

struct MidiTrigger {
  Msg msg = Msg::NoteOff;                // required
  std::optional<std::uint8_t> channel;   // never compared when matching
  std::uint8_t note = 0;                 // required: note number, or controller number for CC
  std::optional<std::uint8_t> velocity;  // velocity, or controller value for CC; never compared
  std::optional<std::string> device;     // the MIDI source's name
  bool operator==(const MidiTrigger&) const = default;
};

}  // namespace zimbrel::event_tap::midi

namespace zimbrel::describe {

template <>
struct Enum<event_tap::midi::Msg> {
  using E = event_tap::midi::Msg;
  static constexpr std::string_view name = "event_tap.midi.Msg";
  static constexpr std::array members{ZIMBREL_MIDI_MSG(ZIMBREL_ENUM_MEMBER)};
};

template <>
struct Record<event_tap::midi::MidiTrigger> {
  using R = event_tap::midi::MidiTrigger;
  static constexpr std::string_view name = "event_tap.midi.MidiTrigger";
  static constexpr auto fields = std::tuple{field("msg", &R::msg, Presence::required), field("channel", &R::channel),
                                            field("note", &R::note, Presence::required),
                                            field("velocity", &R::velocity), field("device", &R::device)};
};

}  // namespace zimbrel::describe
