// SimMidi: the MIDI port over the machine.
#include "sim/midi.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace zimbrel::sim {

// Refused, and journaled as refused, while the machine's `midi_refuses` is "client". Otherwise the
// id comes from `next_midi_id`, the same counter input ports draw from, so a client and a port
// never share an id.
std::optional<platform::MidiClient> SimMidi::create_client(std::string_view name) {
  std::lock_guard lock(m_.mutex);
  if (m_.midi_refuses == "client") {
    m_.record(fmt::format("midi.client {} refused", name));
    return std::nullopt;
  }
  m_.record(fmt::format("midi.client {}", name));
  return platform::MidiClient{m_.next_midi_id++};
}

// The client argument is not consulted. A port is refused while `midi_refuses` is "port" or while
// the machine's MIDI thread cannot be started.
std::optional<platform::MidiPort> SimMidi::create_input_port(platform::MidiClient, std::string_view name,
                                                             platform::MidiReceive receive) {
  std::lock_guard lock(m_.mutex);
  // The system delivers to its ports on a thread of its own: without one, no port.
  if (m_.midi_refuses == "port" || !m_.start_midi()) {
    m_.record(fmt::format("midi.port {} refused", name));
    return std::nullopt;
  }
  std::uint64_t id = m_.next_midi_id++;
  // This stored callback is what Person::send_midi copies into each delivery for a connection to
  // this port.
  m_.midi_ports[id] = MidiPortRec{id, std::move(receive)};
  m_.record(fmt::format("midi.port {}", name));
  return platform::MidiPort{id};
}

std::size_t SimMidi::source_count() {
  std::lock_guard lock(m_.mutex);
  return m_.midi_sources.size();
}

// An index past the end gives a default-constructed source rather than an error.
platform::MidiSource SimMidi::source(std::size_t index) {
  std::lock_guard lock(m_.mutex);
  if (index >= m_.midi_sources.size()) return {};
  return platform::MidiSource{m_.midi_sources[index].id};
}

// Both the source and the port must exist. Connecting the same pair again adds another record, and
// send_midi then delivers each list once per record.
bool SimMidi::connect(platform::MidiPort port, platform::MidiSource source, std::uint64_t ref) {
  std::lock_guard lock(m_.mutex);
  auto s = std::find_if(m_.midi_sources.begin(), m_.midi_sources.end(), [&](auto& m) { return m.id == source.id; });
  if (s == m_.midi_sources.end() || !m_.midi_ports.contains(port.id)) return false;
  m_.midi_connections.push_back({port.id, source.id, ref});
  m_.record(fmt::format("midi.connect {}", s->name.value_or("(unnamed)")));
  return true;
}

// Gives nullopt both for an unknown source and for a source that has no name.
std::optional<std::string> SimMidi::name(platform::MidiSource source) {
  std::lock_guard lock(m_.mutex);
  for (auto& s : m_.midi_sources) {
    if (s.id == source.id) return s.name;
  }
  return std::nullopt;
}

}  // namespace zimbrel::sim
