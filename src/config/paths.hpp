#pragma once
// The home folder, the support folder and the two configuration file paths, built once at
// start-up from HOME.
#include <string_view>

namespace zimbrel::config {

// Builds `config_dir` (HOME joined with "Library/Application Support/zimbrel"), then
// `config_zon` and `config_json` inside it, in the process arena. An empty HOME gives the
// relative folder. Called once at start-up before any thread reads the paths (tests call it
// again to point the store at a folder of their own).
void set_paths(std::string_view home);

// Each is empty until `set_paths` ran; the texts are NUL-terminated. `home_dir` is the home
// folder as given.
std::string_view home_dir();
std::string_view config_dir();
std::string_view config_zon();
std::string_view config_json();

}  // namespace zimbrel::config
