#include "main/reload.hpp"

#include <new>

#include "config/builtin.hpp"
#include "config/load.hpp"
#include "config/paths.hpp"
#include "main/registry.hpp"

namespace zimbrel::main {

void reload_config() {
  try {
    auto loaded = config::read_bindings(config::config_dir());
    if (!loaded) return;
    // A file that cannot be parsed puts the built-in bindings in force.
    if (*loaded)
      (void)set_registry(std::move(**loaded));
    else
      (void)set_registry(config::builtin_bindings());
  } catch (const std::bad_alloc&) {
    // The bindings in force stay.
  }
}

}  // namespace zimbrel::main
