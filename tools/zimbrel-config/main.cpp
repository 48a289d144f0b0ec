// zimbrel-config: the configuration file's reader and writers for people and tests.
//
//   zimbrel-config check FILE       reads FILE as the daemon would ("*.zon" in the
//                                   struct-literal notation, anything else as JSON under the
//                                   file's strict rules) and prints what it read in the JSON
//                                   form (as the JSON export lays it out, then a line end);
//                                   on a rejected file prints "error: <Name>" on standard
//                                   error, followed by where it stopped (" at line L, column
//                                   C" and the path of the value, "[3].command.protools...";
//                                   for the struct-literal notation, whose one error is
//                                   ParseZon, the finer fault in parentheses after it),
//                                   and exits with status 1; a file it cannot open is named
//   zimbrel-config export zon|json  prints the built-in bindings in that notation, then a
//                                   line end
#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "args.hpp"
#include "base/log.hpp"
#include "base/unique_fd.hpp"
#include "config/builtin.hpp"
#include "config/file_io.hpp"
#include "config/json.hpp"
#include "config/literal/read_hotkeys.hpp"
#include "config/literal_form.hpp"

using namespace zimbrel;

namespace {

constexpr std::string_view usage =
    "usage: zimbrel-config check FILE       reads FILE as the daemon would (*.zon as the struct-literal\n"
    "                                       notation, anything else as JSON) and prints it in the JSON form,\n"
    "                                       or the error (status 1)\n"
    "       zimbrel-config export zon|json  prints the built-in bindings in that notation\n";

// The document as a file would hold it, then a line end for the terminal or the next tool.
int print(std::string text) {
  text += '\n';
  return config::file_io::write_all(1, text) ? 0 : 1;
}

// "line L, column C" of a byte offset: lines and columns count from 1, columns in bytes.
std::string line_and_column(std::string_view text, std::size_t offset) {
  offset = std::min(offset, text.size());
  const std::string_view before = text.substr(0, offset);
  const std::size_t line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
  const std::size_t start = before.rfind('\n');
  const std::size_t column = offset - (start == std::string_view::npos ? 0 : start + 1) + 1;
  return fmt::format("line {}, column {}", line, column);
}

int check(std::string_view path) {
  const std::string p(path);
  base::UniqueFd here;
  if (auto st = config::file_io::open_dir(".", here); !st) {
    log::error(st.error());
    return 1;
  }
  std::string text;
  if (auto read = config::file_io::read_regular(here, p.c_str(), text); !read) {
    log::level(log::Level::error, fmt::format("{} (cannot open {})", error_name(read.error()), p));
    return 1;
  }
  std::vector<hotkeys::Hotkey> list;
  config::Where where;
  const Status st = path.ends_with(".zon")
                        ? config::literal::read_hotkeys(text, config::literal::Options{}, list, &where)
                        : config::json::read_hotkeys(text, config::file_policy, list, &where);
  if (!st) {
    // Where it stopped, so that the fault can be found: the daemon itself says nothing.
    std::string line(error_name(st.error()));
    if (where.fault) line += fmt::format(" ({})", error_name(*where.fault));
    if (where.offset != config::Where::unknown) line += " at " + line_and_column(text, where.offset);
    if (!where.path.empty()) line += ": " + where.path;
    log::level(log::Level::error, line);
    return 1;
  }
  return print(config::json::write_hotkeys(list));
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  if (args.size() == 1 && tools::is_help(args[0])) return tools::help(usage);
  if (args.empty()) return tools::bad_usage("zimbrel-config", "a subcommand is needed: check or export", usage);
  if (args[0] == "check") {
    if (args.size() != 2) return tools::bad_usage("zimbrel-config", "check takes one FILE", usage);
    return check(args[1]);
  }
  if (args[0] == "export") {
    if (args.size() != 2) return tools::bad_usage("zimbrel-config", "export takes zon or json", usage);
    if (args[1] == "json") return print(config::json::write_hotkeys(config::builtin_bindings()));
    if (args[1] == "zon") return print(config::literal_writer::write_hotkeys(config::builtin_bindings()));
    return tools::bad_usage("zimbrel-config", "not a notation (zon or json): " + std::string(args[1]), usage);
  }
  return tools::bad_usage("zimbrel-config", "unknown subcommand: " + std::string(args[0]), usage);
}
