/*
 * Dispatches a Soundminer command by visiting its variant with Branches, which has one call
 * operator for each alternative. Each operator forwards to the matching module and returns its
 * Status, while the NoFields and SelectDaw branches always succeed.
 */
#include "soundminer/run.hpp"

#include <variant>

#include "macos/windows.hpp"
#include "soundminer/daw.hpp"
#include "soundminer/event.hpp"
#include "soundminer/launch.hpp"
#include "soundminer/send_to_daw.hpp"
#include "soundminer/version.hpp"

namespace zimbrel::soundminer::soundminer {

namespace {

struct Branches {
  Status operator()(const SendToDaw& s) const { return send_to_daw(s); }
  Status operator()(const Event& e) const { return execute(e); }
  Status operator()(describe::NoFields) const {
    // The spotting folder is chosen with the button of Soundminer's first window.
    macos::pressButton(installed_version().bundle_id, "", "setTransfer");
    return {};
  }
  Status operator()(const SelectDaw& s) const {
    select_daw(s);
    return {};
  }
  Status operator()(LaunchProfile p) const { return launch(p); }
};

}  // namespace

Status run(const Commands& command) { return std::visit(Branches{}, command.value); }

}  // namespace zimbrel::soundminer::soundminer
