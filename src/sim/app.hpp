#pragma once
// One application of the simulated machine, installed or running.
#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/workspace.hpp"
#include "sim/popup.hpp"

namespace zimbrel::sim {

struct App {
  std::string bundle_id;
  std::string name;
  std::string location;
  bool installed = true;
  bool running = false;
  bool launched_before = false;  // the fixture's pid is the first run's
  platform::Pid pid = platform::no_pid;
  std::uint64_t app_node = 0;
  std::uint64_t menu_bar = 0;
  std::uint64_t focused_window = 0;
  std::vector<std::uint64_t> z;  // windows, front first
  int ax_refusals = 0;           // observer registrations refused after each launch
  int ax_refusals_left = 0;      // ... still to refuse in this run
  std::int64_t quit_ms = 0;      // a request to quit: 0 quits at once, more that long after, less never
  // The application as the fixture gives it, for the fields read when they are used (the
  // menu bar, windows, templates, first pid, reactions to keys). Never null once loaded; held
  // apart so that only the files that read it parse the JSON library's header.
  std::shared_ptr<const nlohmann::json> blueprint;
  std::map<std::string, PopupBlueprint, std::less<>> popups;
};

}  // namespace zimbrel::sim
