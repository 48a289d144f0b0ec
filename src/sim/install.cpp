#include "sim/install.hpp"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "sim/control_socket.hpp"
#include "sim/default_fixture.hpp"

namespace zimbrel::sim {

namespace {

[[noreturn]] void fixture_failed(const std::string& path, const std::string& why) {
  std::fprintf(stderr, "zimbrel-sim: fixture %s: %s\n", path.c_str(), why.c_str());
  std::_Exit(3);
}

}  // namespace

SimDesktop& install_default() {
  std::string text;
  std::string origin = "(built in)";
  if (const char* path = std::getenv("ZIMBREL_SIM_DESKTOP"); path != nullptr && *path != '\0') {
    origin = path;
    std::ifstream in(path, std::ios::binary);
    if (!in) fixture_failed(origin, "cannot be read");
    std::ostringstream s;
    s << in.rdbuf();
    text = s.str();
  } else {
    text = std::string(default_fixture());
  }
  auto doc = nlohmann::json::parse(text, nullptr, false, true);
  if (doc.is_discarded() || !doc.is_object()) fixture_failed(origin, "not a JSON object");
  Options options;
  options.virtual_clock = doc.value("clock", std::string("real")) == "virtual";
  auto* desktop = new SimDesktop(options);
  if (auto loaded = desktop->load(text); !loaded) fixture_failed(origin, loaded.error());
  platform::install(desktop->ports());
  new ControlSocket(*desktop, desktop_socket_path());
  return *desktop;
}

}  // namespace zimbrel::sim
