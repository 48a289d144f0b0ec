/*
 * Wires the machine to its port adapters: load fills it from fixture JSON, and ports bundles the
 * adapters with the machine's clock.
 */
#include "sim/desktop.hpp"

#include "sim/fixture.hpp"

namespace zimbrel::sim {

SimDesktop::SimDesktop(Options options) : machine_(options) {}

std::expected<void, std::string> SimDesktop::load(std::string_view fixture_json) {
  return load_fixture(machine_, fixture_json);
}

platform::Platform SimDesktop::ports() {
  return platform::Platform{workspace_, accessibility_, input_, midi_, shell_, toolkit_, machine_.clock(), secrets_};
}

}  // namespace zimbrel::sim
