#pragma once
// The fixture's fields: one table per kind of object (a row is read as fixture_check.hpp
// says), serving both the shape check and the load. A new field is a new row in its kind's
// table, and its behaviour where the machine acts on it.
#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <optional>
#include <string>

#include "sim/machine.hpp"

namespace zimbrel::sim {

// The first field of the wrong type, as one line naming it by its path
// ("apps[2].windows[0].title must be a string, not number"); nothing when every field fits.
// Fields the format does not know are left alone.
std::optional<std::string> fixture_fault(const nlohmann::json& doc);

// Fills the machine from a fixture that passed the check, under its lock; the running
// applications launch. `where` follows the part being loaded, so that a fault the check
// cannot see is reported with it. Returns the fault, if any.
std::optional<std::string> load_machine_locked(Machine& m, const std::shared_ptr<const nlohmann::json>& doc,
                                               std::string& where, Machine::Deliveries& out);

// Fills a new element (made with its role) of the application from its blueprint, and builds
// its children.
void load_element_locked(Machine& m, App& app, Node& n, const nlohmann::json& blueprint);

// A menu bar written out in the fixture (an application's menu_bar array) that passed the check.
MenuBarBlueprint load_menu_bar(const nlohmann::json& bar);

}  // namespace zimbrel::sim
