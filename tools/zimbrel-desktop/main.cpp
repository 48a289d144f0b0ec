// zimbrel-desktop: acts on the simulated desktop through its control socket and prints the
// reply. Usage: zimbrel-desktop [--socket PATH] [--timeout MS] <request words...>
// ("zimbrel-desktop help" lists the requests). Exit status: 0 for an "OK" reply, 1 for
// "ERR", 2 when the desktop cannot be reached.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "sim/client.hpp"
#include "sim/control_socket.hpp"
#include "sim/requests.hpp"

int main(int argc, char** argv) {
  std::string path = zimbrel::sim::desktop_socket_path();
  long timeout = 30000;
  int i = 1;
  for (; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--socket" && i + 1 < argc) {
      path = argv[++i];
    } else if (a == "--timeout" && i + 1 < argc) {
      timeout = std::strtol(argv[++i], nullptr, 10);
    } else {
      break;
    }
  }
  std::string line;
  for (; i < argc; ++i) {
    if (!line.empty()) line += ' ';
    line += argv[i];
  }
  if (line.empty() || line == "help" || line == "--help") {
    std::fputs(zimbrel::sim::desktop_help().c_str(), stdout);
    return line.empty() ? 2 : 0;
  }
  if (path.empty()) {
    std::fputs("zimbrel-desktop: no socket (set HOME or ZIMBREL_SIM_SOCKET, or pass --socket)\n", stderr);
    return 2;
  }
  auto reply = zimbrel::sim::send_line(path, line, std::chrono::milliseconds(timeout));
  if (!reply) {
    std::fprintf(stderr, "zimbrel-desktop: %s: %s\n", path.c_str(), reply.error().c_str());
    return 2;
  }
  std::fwrite(reply->data(), 1, reply->size(), stdout);
  return reply->starts_with("OK") ? 0 : 1;
}
