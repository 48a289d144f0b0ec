#pragma once
// MIDI input: a client, one MIDI 1.0 input port with a receive callback, the sources present
// and their names.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zimbrel::platform {

struct MidiSource {
  std::uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
  bool operator==(const MidiSource&) const = default;
};

// One packet of an event list: its 32-bit universal MIDI packet words, in order.
struct MidiPacket {
  std::vector<std::uint32_t> words;
};

// The port's receive callback: one event list and the connection's reference value (the
// one given to `connect`). Runs on the system's MIDI thread, one list at a time, in order.
using MidiReceive = std::function<void(const std::vector<MidiPacket>& packets, std::uint64_t ref)>;

struct MidiClient {
  std::uint64_t id = 0;
};
struct MidiPort {
  std::uint64_t id = 0;
};

class Midi {
 public:
  virtual ~Midi() = default;
  // A client; absent on failure.
  virtual std::optional<MidiClient> create_client(std::string_view name) = 0;
  // An input port for the MIDI 1.0 protocol on the client; absent on failure.
  virtual std::optional<MidiPort> create_input_port(MidiClient client, std::string_view name, MidiReceive receive) = 0;
  // The sources present now, in index order.
  virtual std::size_t source_count() = 0;
  virtual MidiSource source(std::size_t index) = 0;
  // Connects a source to the port; `ref` comes back with every list from that source.
  virtual bool connect(MidiPort port, MidiSource source, std::uint64_t ref) = 0;
  // The source's name property; absent when it has none.
  virtual std::optional<std::string> name(MidiSource source) = 0;
};

}  // namespace zimbrel::platform
