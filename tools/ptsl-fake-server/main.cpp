// ptsl-fake-server: a stand-in for Pro Tools' scripting service on loopback, answering by the
// rules of a script. What it prints and the script's rules are in its --help (`usage` and
// `details` below), as the program is installed without any other document.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <mutex>
#include <string>

#include "args.hpp"
#include "fake_server.hpp"

namespace {

// Printed alone after a bad-argument message, and followed by `details` for --help.
constexpr std::string_view usage =
    "usage: ptsl-fake-server PORT [SCRIPT]\n"
    "  serves the PTSL method on 127.0.0.1:PORT (0-65535; 0 picks a free port), answering by the\n"
    "  rules of the SCRIPT file and of standard input\n";

// The rest of --help: what it prints, and the rules.
constexpr std::string_view details =
    "It prints \"listening on 127.0.0.1:<port>\", then one line per request, decoded (peer, command,\n"
    "version, session id, body), with \"->\" and the answer it got; and \"OVERLAP: more than one\n"
    "request in flight\" the first time two are. On a port another listener holds, even one that lets\n"
    "others bind beside it, it says \"cannot listen on 127.0.0.1:<port>: the port is taken\" and ends\n"
    "with status 1.\n"
    "\n"
    "Rules, one a line ('#' starts a comment line); a request takes the first rule that matches\n"
    "its command, and the rule is used up unless it begins with \"always\":\n"
    "  [always] COMMAND ANSWER    COMMAND: a command number, or * for any command\n"
    "ANSWER:\n"
    "  status N [BODY]            a reply with status N (3 and 6 are successes) and BODY (the\n"
    "                             rest of the line, may be empty) as its JSON body\n"
    "  error [JSON]               a failed reply (status 1) with JSON as its error text\n"
    "  raw HEX                    these bytes, given in hex, as the reply message\n"
    "  grpc CODE [MESSAGE]        the call ends with gRPC status CODE (1-16) and MESSAGE\n"
    "  huge SIZE                  a successful reply whose body is SIZE bytes long (the\n"
    "                             transport library refuses a reply over 4194304 bytes)\n"
    "  hang [BODY]                no answer until released; then status 3 with BODY ({})\n"
    "  file PATH                  status 3 with the file's content (its final line break left\n"
    "                             out) as its body\n"
    "With no rule matching, registration (70) gets status 3 and {\"session_id\":\"session-N\"},\n"
    "every other command status 3 with its own request body.\n"
    "\n"
    "Standard input also takes \"release\" (answer every held call) and \"quit\"; with standard\n"
    "input closed it serves until killed.\n";

// say() runs on gRPC threads through the observer and on the main thread. The lock keeps each line
// whole.
std::mutex g_out;

void say(const std::string& line) {
  std::lock_guard lock(g_out);
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

bool add_line(ptsl_fake::FakeServer& server, const std::string& line, const std::string& where) {
  std::string error;
  // A parse error fails the line. A line with no error and no rule, such as a comment, adds
  // nothing.
  auto rule = ptsl_fake::parse_rule(line, error);
  if (!error.empty()) {
    std::fprintf(stderr, "ptsl-fake-server: %s: %s: %s\n", where.c_str(), error.c_str(), line.c_str());
    return false;
  }
  if (rule) server.add(std::move(*rule));
  return true;
}

// Why gRPC could not listen on 127.0.0.1:`port`, as a bind of its kind (SO_REUSEADDR, no
// SO_REUSEPORT) finds it now: ": the port is taken", ": <the system's reason>", or nothing when
// such a bind passes.
std::string why_not_listening(int port) {
  // This is only called after the server failed to start. It tries a bind of the same kind as
  // gRPC's, so a listener that allows SO_REUSEPORT is still reported as holding the port.
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return {};
  const int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  const int bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  // errno is saved before close() can overwrite it.
  const int error = errno;
  ::close(fd);
  // If this bind succeeds, the port may have been freed in the meantime, and no reason is added.
  if (bound == 0) return {};
  return error == EADDRINUSE ? ": the port is taken" : std::string(": ") + std::strerror(error);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace zimbrel::tools;
  // --help counts only when it is the sole argument. With a script after it, it is rejected as not
  // a port.
  if (argc == 2 && is_help(argv[1])) return help(std::string(usage) + "\n" + std::string(details));
  if (argc < 2 || argc > 3) return bad_usage("ptsl-fake-server", "one port and at most one script", usage);
  // The whole argument must be a number from 0 to 65535, so "-1", "+1" and "80x" are all refused.
  const auto number = integer_in(argv[1], 0, 65535);
  if (!number) return bad_usage("ptsl-fake-server", std::string("not a port (0-65535): ") + argv[1], usage);
  const int port = static_cast<int>(*number);
  // With port 0 the server picks a free port, and server->port() reports the one it got.
  auto server = ptsl_fake::FakeServer::start(port);
  if (!server) {
    std::fprintf(stderr, "ptsl-fake-server: cannot listen on 127.0.0.1:%d%s\n", port, why_not_listening(port).c_str());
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
      // A bad line in the script ends the program with status 1. Its location is "<path>:N", with
      // N counting every line from 1, comments included.
      if (!add_line(*server, line, std::string(argv[2]) + ":" + std::to_string(++n))) return 1;
    }
  }
  // The observer runs on gRPC threads, outside State's lock, so it can call max_in_flight().
  // `warned` lives in the lambda, so the warning is printed once per run.
  server->on_request([&server, warned = false](const ptsl_fake::Received& r) mutable {
    say(ptsl_fake::describe(r));
    // reset() is never called here, so max_in_flight never drops and one overlap is enough to
    // trigger the warning.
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
    // A bad rule on standard input is reported but, unlike in the script, does not stop the
    // server.
    add_line(*server, line, "stdin");
  }
  // Without standard input (for example started in the background) keep serving.
  if (quit) return 0;
  // pause() sleeps until a signal arrives. The loop keeps serving until a signal ends the process.
  for (;;) pause();
}
