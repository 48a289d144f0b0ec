#include "main/reload.hpp"

#include <new>

#include "base/arena.hpp"
#include "config/load.hpp"
#include "main/registry.hpp"

namespace zimbrel::main {

void reload_config() {
  try {
    Result<hotkeys::Bindings> loaded = config::import_config(base::arena());
    if (loaded) (void)set_registry(*loaded);
  } catch (const std::bad_alloc&) {
    // The bindings in force stay.
  }
}

}  // namespace zimbrel::main
