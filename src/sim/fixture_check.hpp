#pragma once
// The shape of a fixture (the format is in README.md): every field it knows, of the type it
// must have. A machine is built only from a fixture that passes.
#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>

namespace zimbrel::sim {

// The first field of the wrong type, as one line naming it by its path
// ("apps[2].windows[0].title must be a string, not number"); nothing when every field fits.
// Fields the format does not know are left alone.
std::optional<std::string> fixture_fault(const nlohmann::json& doc);

}  // namespace zimbrel::sim
