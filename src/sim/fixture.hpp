#pragma once
// The fixture: a machine described in JSON (the format is in README.md).
#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "sim/machine.hpp"

namespace zimbrel::sim {

// Fills the machine from a fixture and launches the applications it says are running; the
// error text says what is wrong.
// A field of the wrong type is an error that names it.
std::expected<void, std::string> load_fixture(Machine& machine, std::string_view fixture_json);
// The same for a fixture already parsed. The applications keep their parts of the document
// (their blueprints), so it is shared with them rather than copied.
std::expected<void, std::string> load_fixture(Machine& machine, std::shared_ptr<const nlohmann::json> doc);
// The same without the shape check, for the built-in fixture: its tests check it once, rather
// than every start of the daemon.
std::expected<void, std::string> load_builtin_fixture(Machine& machine, std::shared_ptr<const nlohmann::json> doc);

// The application bundle's resources when the fixture names none: a folder that ships with
// the simulated machine and holds the Stream Deck plug-in, so the installer links a real one.
// An installed daemon finds it in the data folder beside its own folder; a daemon of the build
// tree, in the sources.
std::string default_resources();

}  // namespace zimbrel::sim
