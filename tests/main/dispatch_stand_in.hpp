#pragma once
// Test stand-in for the interpreter: records every command it is given and answers with a
// chosen result, so the matcher's tests see which command ran and how a failure is reported.
#include <chrono>
#include <optional>
#include <vector>

#include "base/error.hpp"
#include "vocab/hotkeys/command.hpp"

namespace zimbrel::test {

// The result the next dispatches return (success when absent).
void set_dispatch_result(std::optional<Error> error);
// Commands dispatched so far, in order.
std::vector<hotkeys::Command> dispatched();
void clear_dispatched();
// Waits up to `bound` until at least `n` commands were dispatched.
bool wait_dispatched(std::size_t n, std::chrono::milliseconds bound = std::chrono::milliseconds(3000));

}  // namespace zimbrel::test
