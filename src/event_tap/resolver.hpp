#pragma once
// The multi-tap resolver: the thread that waits for a tap sequence to end, chooses its item by
// the number of taps and runs it. Start-up registers it with the sequence
// (main/tap_sequence.hpp), which starts one per sequence.
#include <cstddef>
#include <cstdint>

namespace zimbrel::event_tap::multitap {

// Which of `n` items (`n` >= 1) `count` taps pick: (count - 1) mod n, so the choice wraps
// round to the first item after the last; a count of 0 is taken as n.
std::size_t chosen_index(std::uint64_t count, std::size_t n);

// The resolver thread's body: polls until the sequence is `due` (main/tap_sequence.hpp), takes
// the sequence and clears it in one step, and runs the chosen item on this thread with memory
// of its own, given back when the item ends, as one of the commands running at once
// (main/command_limit.hpp); an error of the item, or no place for it, prints a line naming the
// binding and the item (its position and name), then "multitap failed: " and the error's name.
void resolve_thread();

}  // namespace zimbrel::event_tap::multitap
