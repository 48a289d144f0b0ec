#pragma once
// Command threads: every command a trigger fires (a key or MIDI binding, a control-socket
// request) runs on a detached thread of its own, taken from the pool of parked threads, as long
// as the bound on commands running at once allows it.
#include <string_view>

#include "base/error.hpp"
#include "base/worker_pool.hpp"
#include "vocab/hotkeys/command.hpp"

namespace zimbrel::main {

// What a key or MIDI binding's command thread prints before a failed command's error name.
inline constexpr std::string_view hotkey_failure = "hotkey command failed: ";

// Body of a command thread: runs the command through `main::dispatch` with memory of its own,
// given back when the command ends.
// An error ends the command with `failure_prefix` and "error.<Name>" on standard error.
void command_thread(const hotkeys::Command& command, std::string_view failure_prefix);

// Starts `command_thread` with the command (the caller's copy, or one it gives up) on a detached
// thread of the worker pool: a parked one, or a new one when none is idle. The command holds
// its place among those running at once (main/command_limit.hpp) until it ends.
// `failure_prefix` must live for the process (a literal). On failure (the bound reached, no
// memory, no thread) nothing runs and the error is returned; the caller reports it. `wake` says
// when a parked thread called for it is woken (base/worker_pool.hpp).
Status start_command_thread(hotkeys::Command command, std::string_view failure_prefix = hotkey_failure,
                            base::WorkerPool::Wake wake = base::WorkerPool::Wake::now);

}  // namespace zimbrel::main
