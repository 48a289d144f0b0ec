#pragma once
// The multi-tap resolver: the thread that waits for a tap sequence to end, chooses its item by
// the number of taps and runs it. Start-up registers it with the sequence
// (main/tap_sequence.hpp), which starts one per sequence.
#include <cstddef>
#include <cstdint>

namespace zimbrel::event_tap::multitap {

// The index of the item that `count` taps choose among `n` items: (count - 1) mod n, so one
// tap gives the first item, n taps the last and n + 1 the first again; a count of 0 counts as
// n. `n` is at least 1.
std::size_t chosen_index(std::uint64_t count, std::size_t n);

// The resolver thread's body: polls every 5 ms until 200 ms have passed since the last tap (at
// once when the sequence asked to resolve at once), takes the sequence and clears it in one
// step, and runs the chosen item on this thread with memory of its own, given back when the
// item ends, as one of the commands running at once (main/command_limit.hpp); an error of the
// item, or no place for it, prints a line naming the binding and the item (its position and
// name), then "multitap failed: " and the error's name.
void resolve_thread();

}  // namespace zimbrel::event_tap::multitap
