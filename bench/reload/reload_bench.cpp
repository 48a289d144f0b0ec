// Resident memory over 10,000 reloads of the exported default configuration (the 83 built-in
// bindings as "config.json"), each reload putting a new table in force: the replaced tables are
// freed, so the figure stays flat. Prints the resident set before, after 1,000 and after 10,000
// reloads, and whether the first table loaded is gone.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "config/builtin.hpp"
#include "config/json.hpp"
#include "config/paths.hpp"
#include "main/registry.hpp"
#include "main/reload.hpp"

using namespace zimbrel;

namespace {

double resident_mb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024;
  return -1;
}

}  // namespace

int main() {
  char pattern[] = "/tmp/zrb.XXXXXX";
  const std::string home = ::mkdtemp(pattern);
  config::set_paths(home);
  const std::filesystem::path dir(std::string(config::config_dir()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "config.json") << config::json::write_hotkeys(config::builtin_bindings());

  main::reload_config();
  const std::weak_ptr<const main::Table> first = main::registry();
  const double before = resident_mb();
  double at_1000 = 0;
  for (int i = 1; i <= 10000; ++i) {
    main::reload_config();
    if (i == 1000) at_1000 = resident_mb();
  }
  const double after = resident_mb();
  std::printf("resident memory over 10,000 reloads: %.1f MB before, %.1f MB after 1,000, %.1f MB after 10,000\n",
              before, at_1000, after);
  std::printf("the first table loaded is %s\n", first.expired() ? "freed" : "STILL ALLOCATED");
  std::filesystem::remove_all(home);
}
