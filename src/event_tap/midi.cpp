#include "event_tap/midi.hpp"

#include <fmt/format.h>

#include <atomic>
#include <cstring>
#include <optional>
#include <vector>

#include "base/log.hpp"
#include "main/run.hpp"
#include "platform/platform.hpp"
#include "vocab/event_tap/midi.hpp"

namespace zimbrel::event_tap::midi {

namespace {

std::atomic<Receiver> g_midi_callback{nullptr};

// The current batch's source name, NUL-terminated; only the MIDI thread uses it.
char name_buf[max_name_bytes + 1];

void read_source_name(platform::Midi& port, std::uint64_t ref) {
  const std::optional<std::string> name = port.name(platform::MidiSource{ref});
  const std::string_view kept = name ? cut_name(*name) : std::string_view("Unknown");
  std::memcpy(name_buf, kept.data(), kept.size());
  name_buf[kept.size()] = '\0';
}

// One 32-bit word of a MIDI 1.0 channel-voice message; other statuses are dropped.
void decode(Receiver receiver, std::uint32_t word) {
  const auto status = static_cast<std::uint8_t>((word >> 20) & 0xF);
  const auto channel = static_cast<std::uint8_t>((word >> 16) & 0xF);
  const auto data1 = static_cast<std::uint8_t>((word >> 8) & 0xFF);
  const auto data2 = static_cast<std::uint8_t>(word & 0xFF);
  switch (status) {
    case 0xB: receiver(static_cast<std::uint8_t>(Msg::CC), channel, data1, data2, name_buf); break;
    case 0x9:
      receiver(static_cast<std::uint8_t>(data2 > 0 ? Msg::NoteOn : Msg::NoteOff), channel, data1, data2, name_buf);
      break;
    case 0x8: receiver(static_cast<std::uint8_t>(Msg::NoteOff), channel, data1, data2, name_buf); break;
    default: break;
  }
}

void receive(const std::vector<platform::MidiPacket>& packets, std::uint64_t ref) {
  const Receiver receiver = g_midi_callback.load();
  if (receiver == nullptr) return;
  read_source_name(platform::get().midi, ref);
  for (const auto& packet : packets)
    for (std::uint32_t word : packet.words) decode(receiver, word);
}

// A MIDI input that cannot be had: said in the system log in place of the count, and on standard
// error as the daemon's other start-up failures are, since nothing of MIDI will be heard.
void say_no_midi(platform::Workspace& workspace, std::string_view line) {
  workspace.system_log(line);
  log::level(log::Level::warning, line);
}

std::string_view kind_name(Msg kind) {
  switch (kind) {
    case Msg::NoteOn: return "NoteOn";
    case Msg::CC: return "CC";
    case Msg::NoteOff: break;
  }
  return "NoteOff";
}

}  // namespace

std::string_view cut_name(std::string_view name) {
  if (name.size() <= max_name_bytes) return name;
  std::size_t end = max_name_bytes;
  // Back up over continuation bytes to the start of the character that does not fit.
  while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
  return name.substr(0, end);
}

void set_midi_callback(Receiver receiver) { g_midi_callback.store(receiver); }

void start_midi() {
  platform::Midi& port = platform::get().midi;
  platform::Workspace& workspace = platform::get().workspace;
  const auto client = port.create_client("zimbrel");
  if (!client) {
    say_no_midi(workspace, "MIDI: the client could not be created, no MIDI input");
    return;
  }
  const auto input = port.create_input_port(*client, "Input", receive);
  if (!input) {
    say_no_midi(workspace, "MIDI: the input port could not be created, no MIDI input");
    return;
  }
  const std::size_t count = port.source_count();
  for (std::size_t i = 0; i < count; ++i) {
    const platform::MidiSource source = port.source(i);
    (void)port.connect(*input, source, source.id);
  }
  workspace.system_log(fmt::format("MIDI: Connected to {} source(s)", count));
}

void on_midi(std::uint8_t kind, std::uint8_t channel, std::uint8_t data1, std::uint8_t data2, const char* source) {
  const Msg msg = kind == 1 ? Msg::NoteOn : kind == 2 ? Msg::CC : Msg::NoteOff;
  log::print("MIDI [{}] {} ch:{} note:{} velocity:{}\n", source, kind_name(msg), channel, data1, data2);
  (void)main::run(main::Trigger{
      MidiTrigger{.msg = msg, .channel = channel, .note = data1, .velocity = data2, .device = std::string(source)}});
}

}  // namespace zimbrel::event_tap::midi
