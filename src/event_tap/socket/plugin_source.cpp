// The installer as the daemon runs it: the plug-in folder in the application bundle's
// resources, linked beside the configuration's support folder.
#include <new>
#include <string>

#include "base/path.hpp"
#include "config/paths.hpp"
#include "event_tap/socket/plugin.hpp"
#include "platform/platform.hpp"

namespace zimbrel::event_tap::socket {

void install_plugin() {
  std::string source;
  try {
    source = base::join_path({platform::get().workspace.resources_path(), plugin_name});
  } catch (const std::bad_alloc&) {
    return;
  }
  install_plugin_from(source, config::config_dir());
}

}  // namespace zimbrel::event_tap::socket
