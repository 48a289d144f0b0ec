// ptsl-fake-server: a stand-in for Pro Tools' scripting service on loopback.
//
//   ptsl-fake-server PORT [SCRIPT]
//
// Listens on 127.0.0.1:PORT (0 picks a free port), prints "listening on 127.0.0.1:<port>"
// and then one line per request received, decoded (peer, command, version fields,
// session id, body), followed by "->" and the answer it got. Requests are also checked never to
// overlap: a second request arriving while one is in flight prints "OVERLAP".
//
// The script (from the SCRIPT file, and from standard input while running) is a list of
// rules, one a line; '#' starts a comment line. Each rule is used once, the first rule
// that matches a request's command being taken:
//
//   [always] COMMAND ANSWER        COMMAND is a command number, or * for any command;
//                                  "always" keeps the rule in force instead of using it up
//   ANSWER:
//     status N [BODY]              a reply with status N (3 and 6 are successes) and BODY
//                                  (the rest of the line, may be empty) as its JSON body
//     error [JSON]                 a failed reply (status 1) with JSON as its error text
//     raw HEX                      these bytes, given in hex, as the reply message
//     grpc CODE [MESSAGE]          the call ends with gRPC status CODE (1-16) and MESSAGE
//     huge SIZE                    a successful reply whose body is SIZE bytes long
//     hang [BODY]                  no answer until released; then status 3 with BODY ({})
//     file PATH                    status 3 with the file's content (its final line break left
//                                  out) as its body
//
// With no rule matching, registration (70) gets status 3 and {"session_id":"session-N"},
// every other command status 3 with its own request body.
//
// Standard input also takes "release" (answer every held call) and "quit".
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <mutex>
#include <string>

#include "args.hpp"
#include "fake_server.hpp"

namespace {

constexpr std::string_view usage =
    "usage: ptsl-fake-server PORT [SCRIPT]\n"
    "  serves the PTSL method on 127.0.0.1:PORT (0-65535; 0 picks a free port), answering by the\n"
    "  rules of the SCRIPT file and of standard input (see tools/ptsl-fake-server/README.md)\n";

std::mutex g_out;

void say(const std::string& line) {
  std::lock_guard lock(g_out);
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

bool add_line(ptsl_fake::FakeServer& server, const std::string& line, const std::string& where) {
  std::string error;
  auto rule = ptsl_fake::parse_rule(line, error);
  if (!error.empty()) {
    std::fprintf(stderr, "ptsl-fake-server: %s: %s: %s\n", where.c_str(), error.c_str(), line.c_str());
    return false;
  }
  if (rule) server.add(std::move(*rule));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace zimbrel::tools;
  if (argc == 2 && is_help(argv[1])) return help(usage);
  if (argc < 2 || argc > 3) return bad_usage("ptsl-fake-server", "one port and at most one script", usage);
  const auto number = integer_in(argv[1], 0, 65535);
  if (!number) return bad_usage("ptsl-fake-server", std::string("not a port (0-65535): ") + argv[1], usage);
  const int port = static_cast<int>(*number);
  auto server = ptsl_fake::FakeServer::start(port);
  if (!server) {
    std::fprintf(stderr, "ptsl-fake-server: cannot listen on 127.0.0.1:%d\n", port);
    return 1;
  }
  if (argc == 3) {
    std::ifstream script(argv[2]);
    if (!script) {
      std::fprintf(stderr, "ptsl-fake-server: cannot read %s\n", argv[2]);
      return 1;
    }
    std::string line;
    int n = 0;
    while (std::getline(script, line)) {
      if (!add_line(*server, line, std::string(argv[2]) + ":" + std::to_string(++n))) return 1;
    }
  }
  server->on_request([&server, warned = false](const ptsl_fake::Received& r) mutable {
    say(ptsl_fake::describe(r));
    if (!warned && server->max_in_flight() > 1) {
      warned = true;
      say("OVERLAP: more than one request in flight");
    }
  });
  say("listening on 127.0.0.1:" + std::to_string(server->port()));

  std::string line;
  bool quit = false;
  while (std::getline(std::cin, line)) {
    if (line == "quit") {
      quit = true;
      break;
    }
    if (line == "release") {
      server->release();
      continue;
    }
    add_line(*server, line, "stdin");
  }
  // Without standard input (for example started in the background) keep serving.
  if (quit) return 0;
  for (;;) pause();
}
