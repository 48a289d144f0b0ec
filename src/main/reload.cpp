#include "main/reload.hpp"

#include <new>

#include "base/arena.hpp"
#include "config/builtin.hpp"
#include "config/load.hpp"
#include "config/paths.hpp"
#include "main/registry.hpp"

namespace zimbrel::main {

void reload_config() {
  try {
    Result<config::Bindings> loaded =
        config::load_bindings(config::config_dir(), base::arena(), config::builtin_bindings());
    if (loaded) (void)set_registry(*loaded);
  } catch (const std::bad_alloc&) {
    // The bindings in force stay.
  }
}

}  // namespace zimbrel::main
