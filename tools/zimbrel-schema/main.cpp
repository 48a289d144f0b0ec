// Prints the command schema, one line. Takes no arguments.
#include <cstdio>
#include <string>
#include <string_view>

#include "args.hpp"
#include "config/schema.hpp"

namespace {

constexpr std::string_view usage =
    "usage: zimbrel-schema\n"
    "  prints the command schema (the control socket's SCHEMA reply): one line of JSON\n";

}  // namespace

int main(int argc, char** argv) {
  using namespace zimbrel::tools;
  if (argc == 2 && is_help(argv[1])) return help(usage);
  // Any argument other than a lone help flag is a usage error.
  if (argc > 1) return bad_usage("zimbrel-schema", std::string("no arguments expected: ") + argv[1], usage);
  const auto text = zimbrel::config::schema();
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
  // The exit status is 1 when flushing fails, so a write error on standard output is not lost.
  return std::fflush(stdout) == 0 ? 0 : 1;
}
