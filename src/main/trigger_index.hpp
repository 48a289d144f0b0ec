#pragma once
// The index of a binding table by trigger: for a key code and its four modifier flags, or a
// MIDI message kind and note, the bindings that fire on it, in list order. The matcher walks
// only those; a trigger bound nowhere costs one lookup.
#include <cstdint>
#include <span>
#include <vector>

#include "vocab/hotkeys/hotkey.hpp"
#include "vocab/main/trigger.hpp"

namespace zimbrel::main {

// One binding that fires on the trigger, with what the walk still has to test.
struct Candidate {
  std::uint32_t row;    // position in the table
  bool apps = false;    // an application list to test
  bool window = false;  // a window text to test
  bool device = false;  // a MIDI device name to compare with the trigger's
};

class TriggerIndex {
 public:
  TriggerIndex() = default;
  // Indexes every binding with a key (by its key and folded modifiers) and every binding with
  // MIDI (by its message kind and note); a binding with both is found by either.
  explicit TriggerIndex(hotkeys::Bindings table);

  // The candidates for `trigger`, in list order; empty for a key trigger without a key.
  std::span<const Candidate> candidates(const Trigger& trigger) const;

 private:
  // Slots: 128 key codes x 16 flag sets, then 3 message kinds x 256 notes.
  static constexpr std::size_t key_slots = 128 * 16;
  static constexpr std::size_t slot_count = key_slots + 3 * 256;

  std::vector<std::uint32_t> start_;  // slot_count + 1 offsets into `rows_`
  std::vector<Candidate> rows_;
};

}  // namespace zimbrel::main
