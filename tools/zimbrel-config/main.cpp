// zimbrel-config: the configuration file's reader and writers for people and tests.
//
//   zimbrel-config check FILE       reads FILE as the daemon would ("*.zon" in the
//                                   struct-literal notation, anything else as JSON under the
//                                   file's strict rules) and prints what it read in the JSON
//                                   form (as the JSON export lays it out, no line break
//                                   after it); on a rejected file prints "error: <Name>" on
//                                   standard error and exits with status 1
//   zimbrel-config export zon|json  prints the built-in bindings in that notation
#include <cerrno>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "base/log.hpp"
#include "config/builtin.hpp"
#include "config/file_io.hpp"
#include "config/json.hpp"
#include "config/literal/read_hotkeys.hpp"
#include "config/literal_form.hpp"

using namespace zimbrel;

namespace {

int usage() {
  log::write("usage: zimbrel-config check FILE\n       zimbrel-config export zon|json\n");
  return 2;
}

// The text exactly as a file would hold it: no line break after the document.
int print(std::string_view text) { return config::file_io::write_all(1, text) ? 0 : 1; }

int check(std::string_view path) {
  const std::string p(path);
  std::FILE* f = std::fopen(p.c_str(), "rb");
  if (!f) {
    log::error(error_from_errno(errno));
    return 1;
  }
  std::string text;
  char buf[65536];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  const bool read_failed = std::ferror(f);
  std::fclose(f);
  if (read_failed) {
    log::error(Error::InputOutput);
    return 1;
  }
  std::vector<hotkeys::Hotkey> list;
  if (path.ends_with(".zon")) {
    if (auto st = config::literal::read_hotkeys(text, config::literal::Options{}, list); !st) {
      log::error(st.error());
      return 1;
    }
  } else if (auto st = config::json::read_hotkeys(text, config::file_policy, list); !st) {
    log::error(st.error());
    return 1;
  }
  return print(config::json::write_hotkeys(list));
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  if (args.size() == 2 && args[0] == "check") return check(args[1]);
  if (args.size() == 2 && args[0] == "export") {
    if (args[1] == "json") return print(config::json::write_hotkeys(config::builtin_bindings()));
    if (args[1] == "zon") return print(config::literal_writer::write_hotkeys(config::builtin_bindings()));
  }
  return usage();
}
