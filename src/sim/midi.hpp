#pragma once
// The MIDI port over the simulated machine: its sources, a client's input ports and their
// connections. Event lists a person sends (Person::send_midi) reach a port's callback on the
// machine's MIDI thread, one list at a time, in the order sent; the first input port starts
// that thread, and a port is refused while it cannot start.
#include "platform/midi.hpp"
#include "sim/machine.hpp"

namespace zimbrel::sim {

class SimMidi final : public platform::Midi {
 public:
  explicit SimMidi(Machine& machine) : m_(machine) {}

  std::optional<platform::MidiClient> create_client(std::string_view name) override;
  std::optional<platform::MidiPort> create_input_port(platform::MidiClient client, std::string_view name,
                                                      platform::MidiReceive receive) override;
  std::size_t source_count() override;
  platform::MidiSource source(std::size_t index) override;
  bool connect(platform::MidiPort port, platform::MidiSource source, std::uint64_t ref) override;
  std::optional<std::string> name(platform::MidiSource source) override;

 private:
  Machine& m_;
};

}  // namespace zimbrel::sim
