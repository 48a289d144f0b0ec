// ptsl-send: sends one PTSL command through the transport library and prints the answer.
//
//   ptsl-send COMMAND [BODY]
//
// COMMAND is the command number (0-2147483647), BODY the JSON body (default: empty). The answer goes to standard output
// as "ok <reply>" or "error <error JSON>"; no reply at all prints "no reply" (the library prints its own reason on
// standard error) and exits with status 1.
//
// PTSL_TARGET (a gRPC target such as ipv4:127.0.0.1:40123) points the library at another
// server than Pro Tools on port 31416, for example the fake server.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <limits>
#include <string_view>

#include "args.hpp"
#include "ptsl.h"
#include "ptsl_testing.hpp"

namespace {

constexpr std::string_view usage =
    "usage: ptsl-send COMMAND [BODY]\n"
    "  sends PTSL command number COMMAND (0-2147483647) with the JSON body BODY (default: empty)\n"
    "  and prints \"ok <reply>\" or \"error <error JSON>\" (status 1), or \"no reply\" (status 1);\n"
    "  PTSL_TARGET (for example ipv4:127.0.0.1:40123) points it at another server than port 31416\n";

}  // namespace

int main(int argc, char** argv) {
  using namespace zimbrel::tools;
  if (argc == 2 && is_help(argv[1])) return help(usage);
  if (argc < 2 || argc > 3) return bad_usage("ptsl-send", "one command number and at most one body", usage);
  const auto number = integer_in(argv[1], 0, std::numeric_limits<int32_t>::max());
  if (!number) return bad_usage("ptsl-send", std::string("not a command number: ") + argv[1], usage);
  if (const char* target = std::getenv("PTSL_TARGET"); target && *target) ptsl::testing::set_target(target);
  const auto command = static_cast<int32_t>(*number);
  const std::string body = argc == 3 ? argv[2] : "";
  size_t len = 0;
  int32_t is_error = 0;
  uint8_t* reply = ptsl_send(command, reinterpret_cast<const uint8_t*>(body.data()), body.size(), &len, &is_error);
  if (reply == nullptr) {
    std::printf("no reply\n");
    return 1;
  }
  std::printf("%s %.*s\n", is_error ? "error" : "ok", static_cast<int>(len), reinterpret_cast<char*>(reply));
  ptsl_free(reply, len);
  return is_error ? 1 : 0;
}
