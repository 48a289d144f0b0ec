/*
 * Sends one Pro Tools command to the handler for its kind by visiting the command's variant with
 * the Kinds overload set.
 */
#include "protools/run.hpp"

#include <variant>

#include "protools/edit.hpp"
#include "protools/export_selected.hpp"
#include "protools/marker_commands.hpp"
#include "protools/menu_commands.hpp"
#include "protools/plugin.hpp"
#include "protools/prefs.hpp"
#include "protools/toggle.hpp"
#include "protools/track.hpp"
#include "protools/version_up.hpp"

namespace zimbrel::protools::protools {

namespace {

// One line per kind of Pro Tools command: the file that carries it out.
struct Kinds {
  Status operator()(const menus::menus::Commands& c) const { return menus::menus::run(c); }
  Status operator()(const edit::Commands& c) const { return edit::run(c); }
  Status operator()(const Track& c) const { return track::run(c); }
  Status operator()(const markers::Commands& c) const { return markers::run(c); }
  Status operator()(Plugin c) const { return plugin::run(c); }
  Status operator()(Toggle t) const { return toggle(t); }
  Status operator()(const VersionUp& v) const { return version_up(v); }
  Status operator()(ExportSelected e) const { return export_selected(e); }
  // The alternative without fields is the prefs command: describe::NoFields carries no data, so
  // its type alone selects prefs.
  Status operator()(describe::NoFields) const { return prefs(); }
};

}  // namespace

// Every alternative of the variant needs an overload in Kinds; one without it makes std::visit
// fail to compile.
Status run(const Commands& command) { return std::visit(Kinds{}, command.value); }

}  // namespace zimbrel::protools::protools
