/*
 * Indexes bindings in flat buckets. Each trigger maps to one slot number, `start_` holds each
 * slot's first offset into `rows_`, and `candidates` returns one slot's range. The constructor
 * counts entries per slot, turns the counts into offsets, then fills in table order, so each slot
 * keeps list order.
 */
#include "main/trigger_index.hpp"

#include <array>
#include <limits>
#include <new>
#include <optional>

namespace zimbrel::main {

namespace {

using event_tap::keys::Flags;

constexpr std::size_t flag_bits(Flags f) {
  // Packs the flags into 0..15; command plus shift gives 1 | 8 = 9.
  return (f.command ? 1u : 0u) | (f.option ? 2u : 0u) | (f.control ? 4u : 0u) | (f.shift ? 8u : 0u);
}

constexpr std::size_t key_slot(event_tap::keys::Code code, Flags f) {
  // Example: code 12 with command+shift lands in slot 12 * 16 + 9 = 201.
  return static_cast<std::size_t>(code) * 16 + flag_bits(f);
}

constexpr std::size_t midi_slot(std::size_t key_slots, const event_tap::midi::MidiTrigger& m) {
  // MIDI slots follow the 2048 key slots: kind 1, note 60 gives 2048 + 256 + 60 = 2364.
  return key_slots + static_cast<std::size_t>(m.msg) * 256 + m.note;
}

}  // namespace

TriggerIndex::TriggerIndex(hotkeys::Bindings table) : start_(slot_count + 1, 0) {
  // Rows are stored as 32-bit indices, so a larger table is refused.
  if (table.size() > std::numeric_limits<std::uint32_t>::max()) throw std::bad_alloc();
  // Two passes: count per slot, then place each binding after the earlier ones of its slot.
  auto slots_of = [](const hotkeys::Hotkey& b) {
    std::array<std::optional<std::size_t>, 2> out;
    if (b.key && static_cast<std::size_t>(*b.key) < 128) out[0] = key_slot(*b.key, event_tap::keys::fold(b.modifiers));
    if (b.midi) out[1] = midi_slot(key_slots, *b.midi);
    return out;
  };
  for (const hotkeys::Hotkey& b : table)
    for (auto slot : slots_of(b))
      if (slot) ++start_[*slot + 1];
  for (std::size_t s = 1; s < start_.size(); ++s) start_[s] += start_[s - 1];
  rows_.resize(start_.back());
  // One write cursor per slot, starting at its first row.
  std::vector<std::uint32_t> next(start_.begin(), start_.end() - 1);
  for (std::uint32_t row = 0; row < table.size(); ++row) {
    const hotkeys::Hotkey& b = table[row];
    const bool apps = b.apps.has_value();
    const bool window = b.window && !b.window->empty();
    const auto [by_key, by_midi] = slots_of(b);
    if (by_key) rows_[next[*by_key]++] = Candidate{row, apps, window, false};
    // Only the MIDI entry carries the device test; key matching compares no device.
    if (by_midi) rows_[next[*by_midi]++] = Candidate{row, apps, window, b.midi->device.has_value()};
  }
}

std::span<const Candidate> TriggerIndex::candidates(const Trigger& trigger) const {
  // A default-built index has no offsets and yields nothing.
  if (start_.empty()) return {};
  std::size_t slot;
  if (const auto* key = std::get_if<event_tap::keys::KeyTrigger>(&trigger.value)) {
    if (!key->key || static_cast<std::size_t>(*key->key) >= 128) return {};
    slot = key_slot(*key->key, Flags{key->command, key->option, key->control, key->shift});
  } else {
    const auto& midi = std::get<event_tap::midi::MidiTrigger>(trigger.value);
    // Message kinds above 2 have no slots.
    if (static_cast<std::size_t>(midi.msg) > 2) return {};
    slot = midi_slot(key_slots, midi);
  }
  return {rows_.data() + start_[slot], rows_.data() + start_[slot + 1]};
}

}  // namespace zimbrel::main
