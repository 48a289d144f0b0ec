#include "protools/inspect.hpp"

#include <string>

#include "base/log.hpp"
#include "macos/app.hpp"
#include "macos/app_bundle.hpp"
#include "macos/inspect.hpp"
#include "protools/bring_forward.hpp"

namespace zimbrel::protools::menus::menus {

Status dump(const Dump& command) {
  (void)macos::actions::focus_app(command.target, false);
  macos::ax_dump_tree(macos::actions::bundle_id(command.target), command.max_depth, command.delay_ms,
                      command.show_actions);
  return {};
}

Status dump_popup(const DumpPopup& command) {
  (void)macos::focus_or_launch_app(pro_tools, false);
  macos::ax_dump_popup_by_id(pro_tools, command.id, command.match_value.value_or(""), command.timeout_ms);
  return {};
}

Status verify() {
  (void)macos::focus_or_launch_app(pro_tools, false);
  // One text, so that no other line lands inside one of its lines. Each line ends with the
  // lookup's own; while Pro Tools does not run there is none, and the labels run on to the end.
  std::string out = "=== menu trigger verify ===\n";
  for (const PopupList& list : popup_lists) {
    out += log::format("[{}] id={} per_track={}: ", list.label, list.id, list.per_track ? "true" : "false");
    out += macos::ax_describe_by_id(pro_tools, list.id).line;
  }
  if (!out.ends_with('\n')) out += '\n';
  log::write(out);
  return {};
}

Status find(const Find& command) {
  (void)macos::actions::focus_app(command.target, false);
  (void)macos::ax_find_by_id(macos::actions::bundle_id(command.target), command.id);
  return {};
}

Status probe() {
  macos::ax_probe_mouse();
  return {};
}

}  // namespace zimbrel::protools::menus::menus
