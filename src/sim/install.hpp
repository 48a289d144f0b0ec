#pragma once
// The daemon's entry to the simulated machine.
#include "sim/desktop.hpp"

namespace zimbrel::sim {

// Builds the machine from the fixture file named by ZIMBREL_SIM_DESKTOP (the built-in
// machine when unset), installs its ports with platform::install, makes the user's
// "Library/Application Support" folder as every Mac has it (under the current folder for an
// empty HOME), and queues the start of its control socket (see control_socket.hpp) as the run
// loop's first task: the socket serves once the loop runs (or a test drains it). Call on the
// main thread before any other thread starts; then run the Shell's loop on it. The machine
// lives until the process ends. A fixture that cannot be read or parsed ends the process with
// `fixture_fault_status` after one line on standard error.
SimDesktop& install_default();

// The exit status of a process whose machine could not be built from its fixture.
inline constexpr int fixture_fault_status = 3;

}  // namespace zimbrel::sim
