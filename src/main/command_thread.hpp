#pragma once
// Command threads: one detached thread per fired binding runs its command.
#include "base/error.hpp"
#include "hotkeys/command.hpp"

namespace zimbrel::main {

// Body of a command thread: runs the command through `main::dispatch` with the process arena.
// An error ends the command with "hotkey command failed: error.<Name>" on standard error.
void command_thread(const hotkeys::Command& command);

// Starts `command_thread` on a new detached thread (16 MiB stack, 4 KiB guard) with its own
// copy of the command. On failure (no memory for the copy, no thread) nothing runs and the
// error is returned; the matcher ignores it.
Status start_command_thread(const hotkeys::Command& command);

}  // namespace zimbrel::main
