#pragma once
// The command interpreter: carries out one command on the caller's thread.
#include <memory_resource>

#include "base/error.hpp"
#include "vocab/hotkeys/command.hpp"

namespace zimbrel::main {

// Switches on the command's kind and calls the module that owns it. `allocator` is the
// process arena for every caller: what the command allocates stays for the process. The
// interpreter prints nothing about its result; callers report an error with their own
// prefix. Safe to run on several threads at once.
Status dispatch(const hotkeys::Command& command, std::pmr::memory_resource& allocator);

}  // namespace zimbrel::main
