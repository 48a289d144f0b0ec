// zimbrel-desktop: acts on the simulated desktop through its control socket and prints the
// reply. Usage: zimbrel-desktop [--socket PATH] [--timeout MS] <request words...>
// ("zimbrel-desktop help" lists the requests). Exit status: 0 for an "OK" reply, 1 for
// "ERR", 2 for a usage error or when the desktop cannot be reached.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "args.hpp"
#include "sim/client.hpp"
#include "sim/control_socket.hpp"
#include "sim/request_line.hpp"
#include "sim/requests.hpp"

namespace {

std::string usage() {
  return "usage: zimbrel-desktop [--socket PATH] [--timeout MS] REQUEST [WORDS...]\n"
         "  sends one request to the simulated desktop (its socket: --socket, else $ZIMBREL_SIM_SOCKET, else\n"
         "  desktop.sock in the support folder) and prints the reply; waits at most MS milliseconds\n"
         "  (1-3600000, default 30000); status 0 for OK, 1 for ERR, 2 for a usage error or no desktop\n" +
         zimbrel::sim::desktop_help();
}

// What is wrong with a request line, as the desktop would read it: its verb is not one of its
// requests, or it has too few or too many words; empty when nothing is.
std::string bad_request(const std::string& line) {
  const zimbrel::sim::RequestLine request(line);
  for (const auto& row : zimbrel::sim::desktop_requests()) {
    if (row.verb != request.verb()) continue;
    if (request.argc() < row.min_args || request.argc() > row.max_args)
      return "usage: " + std::string(row.verb) + (row.arguments.empty() ? "" : " ") + std::string(row.arguments);
    return {};
  }
  return "unknown request: " + std::string(request.verb());
}

// Where the socket's path came from, as the message for a desktop not found says it.
std::string origin_of(bool given) {
  if (given) return "the socket --socket names";
  const char* named = std::getenv("ZIMBREL_SIM_SOCKET");
  if (named != nullptr && *named != '\0') return "the socket $ZIMBREL_SIM_SOCKET names";
  return "the default socket, beside the daemon's under $HOME; --socket or $ZIMBREL_SIM_SOCKET name another";
}

}  // namespace

int main(int argc, char** argv) {
  using namespace zimbrel::tools;
  std::string path = zimbrel::sim::desktop_socket_path();
  bool path_given = false;
  long long timeout = 30000;
  int i = 1;
  for (; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--socket" || a == "--timeout") {
      if (i + 1 == argc) return bad_usage("zimbrel-desktop", a + " needs a value", usage());
      const std::string value = argv[++i];
      if (a == "--socket") {
        path = value;
        path_given = true;
      } else if (auto ms = integer_in(value, 1, 3600000)) {
        timeout = *ms;
      } else {
        return bad_usage("zimbrel-desktop", "not a time-out in milliseconds (1-3600000): " + value, usage());
      }
    } else if (a.starts_with("-") && !is_help(a)) {
      return bad_usage("zimbrel-desktop", "unknown option: " + a, usage());
    } else {
      break;
    }
  }
  std::vector<std::string> words(argv + i, argv + argc);
  if (words.size() == 1 && (is_help(words[0]) || words[0] == "help")) return help(usage());
  if (words.empty()) return bad_usage("zimbrel-desktop", "a request is needed", usage());
  std::string line;
  for (const auto& w : words) {
    if (!line.empty()) line += ' ';
    line += w;
  }
  if (auto why = bad_request(line); !why.empty()) return bad_usage("zimbrel-desktop", why, usage());
  if (path.empty()) {
    std::fputs("zimbrel-desktop: no socket (set HOME or ZIMBREL_SIM_SOCKET, or pass --socket)\n", stderr);
    return 2;
  }
  auto reply = zimbrel::sim::send_line(path, line, std::chrono::milliseconds(timeout));
  if (!reply && reply.error().no_server) {
    std::fprintf(stderr, "zimbrel-desktop: no simulated desktop is running at %s (%s): %s\n", path.c_str(),
                 origin_of(path_given).c_str(),
                 reply.error().socket_left ? "its socket is there, but nothing serves it" : "there is no socket there");
    return 2;
  }
  if (!reply) {
    std::fprintf(stderr, "zimbrel-desktop: %s: %s\n", path.c_str(), reply.error().why.c_str());
    return 2;
  }
  std::fwrite(reply->data(), 1, reply->size(), stdout);
  return reply->starts_with("OK") ? 0 : 1;
}
