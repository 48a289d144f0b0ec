#pragma once
// The command interpreter: carries out one command on the caller's thread.
#include <memory_resource>

#include "base/error.hpp"
#include "vocab/hotkeys/command.hpp"

namespace zimbrel::main {

// Switches on the command's kind and calls the module that owns it. `allocator` is the
// command's own memory, which the caller gives back once the command has ended (every caller
// makes one per command: the process arena never frees). The interpreter prints nothing about
// its result; callers report an error with their own prefix. Safe to run on several threads
// at once.
Status dispatch(const hotkeys::Command& command, std::pmr::memory_resource& allocator);

}  // namespace zimbrel::main
