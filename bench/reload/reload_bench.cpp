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
#include "support/support.hpp"

using namespace zimbrel;

int main() {
  char pattern[] = "/tmp/zrb.XXXXXX";
  const std::string home = ::mkdtemp(pattern);
  config::set_paths(home);
  const std::filesystem::path dir(std::string(config::config_dir()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "config.json") << config::json::write_hotkeys(config::builtin_bindings());

  main::reload_config();
  const std::weak_ptr<const main::Table> first = main::registry();
  const double before = test::resident_mib(::getpid());
  double at_1000 = 0;
  for (int i = 1; i <= 10000; ++i) {
    main::reload_config();
    if (i == 1000) at_1000 = test::resident_mib(::getpid());
  }
  const double after = test::resident_mib(::getpid());
  std::printf("resident memory over 10,000 reloads: %.1f MB before, %.1f MB after 1,000, %.1f MB after 10,000\n",
              before, at_1000, after);
  std::printf("the first table loaded is %s\n", first.expired() ? "freed" : "STILL ALLOCATED");
  std::filesystem::remove_all(home);
}
