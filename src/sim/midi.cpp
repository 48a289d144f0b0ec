// SimDesktop: the MIDI port. Event lists reach the port's callback on the simulation's own
// MIDI thread, one list at a time, in the order sent.
#include <fmt/format.h>

#include <charconv>

#include "sim/desktop.hpp"

namespace zimbrel::sim {

std::optional<platform::MidiClient> SimDesktop::create_client(std::string_view name) {
  std::lock_guard lock(mutex_);
  journal(fmt::format("midi.client {}", name));
  return platform::MidiClient{next_midi_id_++};
}

std::optional<platform::MidiPort> SimDesktop::create_input_port(platform::MidiClient, std::string_view name,
                                                                platform::MidiReceive receive) {
  std::lock_guard lock(mutex_);
  std::uint64_t id = next_midi_id_++;
  midi_ports_[id] = MidiPortRec{id, std::move(receive)};
  journal(fmt::format("midi.port {}", name));
  return platform::MidiPort{id};
}

std::size_t SimDesktop::source_count() {
  std::lock_guard lock(mutex_);
  return midi_sources_.size();
}

platform::MidiSource SimDesktop::source(std::size_t index) {
  std::lock_guard lock(mutex_);
  if (index >= midi_sources_.size()) return {};
  return platform::MidiSource{midi_sources_[index].id};
}

bool SimDesktop::connect(platform::MidiPort port, platform::MidiSource source, std::uint64_t ref) {
  std::lock_guard lock(mutex_);
  auto s = std::find_if(midi_sources_.begin(), midi_sources_.end(), [&](auto& m) { return m.id == source.id; });
  if (s == midi_sources_.end() || !midi_ports_.contains(port.id)) return false;
  midi_connections_.push_back({port.id, source.id, ref});
  journal(fmt::format("midi.connect {}", s->name.value_or("(unnamed)")));
  return true;
}

std::optional<std::string> SimDesktop::name(platform::MidiSource source) {
  std::lock_guard lock(mutex_);
  for (auto& s : midi_sources_) {
    if (s.id == source.id) return s.name;
  }
  return std::nullopt;
}

std::expected<void, std::string> SimDesktop::send_midi(std::string_view source, std::vector<std::uint32_t> words) {
  std::vector<std::function<void()>> sends;
  {
    std::lock_guard lock(mutex_);
    const MidiSourceRec* found = nullptr;
    for (auto& s : midi_sources_) {
      if (s.name && *s.name == source) {
        found = &s;
        break;
      }
    }
    std::size_t index = 0;
    if (found == nullptr) {
      auto [p, ec] = std::from_chars(source.data(), source.data() + source.size(), index);
      if (ec != std::errc() || p != source.data() + source.size() || index >= midi_sources_.size()) {
        return std::unexpected(std::string("no such source"));
      }
      found = &midi_sources_[index];
    }
    std::string text = fmt::format("midi.send {}", found->name.value_or("(unnamed)"));
    for (auto w : words) text += fmt::format(" {:#010x}", w);
    journal(text);
    for (auto& c : midi_connections_) {
      if (c.source != found->id) continue;
      auto receive = midi_ports_[c.port].receive;
      std::uint64_t ref = c.ref;
      sends.push_back([receive, ref, words] { receive({platform::MidiPacket{words}}, ref); });
    }
  }
  {
    std::lock_guard lock(midi_mutex_);
    for (auto& s : sends) midi_queue_.push_back(std::move(s));
  }
  midi_wake_.notify_all();
  return {};
}

}  // namespace zimbrel::sim
