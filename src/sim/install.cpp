#include <nlohmann/json.hpp>

#include "sim/install.hpp"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string_view>

#include "base/path.hpp"
#include "sim/control_socket.hpp"
#include "sim/default_fixture.hpp"
#include "sim/fixture.hpp"

namespace zimbrel::sim {

namespace {

[[noreturn]] void fixture_failed(const std::string& path, const std::string& why) {
  std::fprintf(stderr, "zimbrel-sim: fixture %s: %s\n", path.c_str(), why.c_str());
  std::_Exit(fixture_fault_status);
}

// A Mac always has the user's "Library/Application Support"; a fresh Linux home has not. An
// empty HOME puts it, with the daemon's support folder, under the folder the daemon starts in.
void make_application_support() {
  const char* home = std::getenv("HOME");
  if (home == nullptr) return;
  // Two plain mkdirs: an existing folder is the usual case and any other failure shows later,
  // when the daemon makes its own folder inside.
  const std::string library = base::join_path({home, "Library"});
  ::mkdir(library.c_str(), 0777);
  ::mkdir((library + "/Application Support").c_str(), 0777);
}

// The machine and its socket live for the process.
SimDesktop* g_desktop = nullptr;
ControlSocket* g_socket = nullptr;

}  // namespace

SimDesktop& install_default() {
  std::string file_text;
  std::string_view text = default_fixture();
  bool builtin = true;
  std::string origin = "(built in)";
  if (const char* path = std::getenv("ZIMBREL_SIM_DESKTOP"); path != nullptr && *path != '\0') {
    origin = path;
    std::ifstream in(path, std::ios::binary);
    if (!in) fixture_failed(origin, "cannot be read");
    std::ostringstream s;
    s << in.rdbuf();
    file_text = s.str();
    text = file_text;
    builtin = false;
  }
  auto doc = nlohmann::json::parse(text, nullptr, false, true);
  if (doc.is_discarded() || !doc.is_object()) fixture_failed(origin, "not a JSON object");
  Options options;
  options.virtual_clock = doc.contains("clock") && doc["clock"] == "virtual";  // its type is checked by load
  g_desktop = new SimDesktop(options);
  auto shared = std::make_shared<const nlohmann::json>(std::move(doc));
  auto loaded = builtin ? load_builtin_fixture(g_desktop->machine(), std::move(shared))
                        : load_fixture(g_desktop->machine(), std::move(shared));
  if (!loaded) fixture_failed(origin, loaded.error());
  platform::install(g_desktop->ports());
  make_application_support();
  // The desktop's own socket starts serving with the run loop, not before: starting a thread
  // costs the daemon's start a good part of a millisecond, and start-up asks nothing of it.
  g_desktop->loop().post([path = desktop_socket_path()] {
    g_socket = new ControlSocket(*g_desktop, path);
    // The daemon's process ends as soon as its run loop returns; the request that made it
    // quit is still to be answered on its own thread.
    std::atexit([] { g_socket->drain(std::chrono::seconds(2)); });
  });
  return *g_desktop;
}

}  // namespace zimbrel::sim

namespace zimbrel::platform {

// On Linux the machine's desktop is the simulated one.
void install_native() { (void)sim::install_default(); }

}  // namespace zimbrel::platform
