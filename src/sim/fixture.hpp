#pragma once
// The fixture: a machine described in JSON (the format is in README.md).
#include <expected>
#include <string>
#include <string_view>

#include "sim/machine.hpp"

namespace zimbrel::sim {

// Fills the machine from a fixture and launches the applications it says are running; the
// error text says what is wrong.
std::expected<void, std::string> load_fixture(Machine& machine, std::string_view fixture_json);

}  // namespace zimbrel::sim
