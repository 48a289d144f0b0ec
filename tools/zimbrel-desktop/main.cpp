// zimbrel-desktop: acts on the simulated desktop through its control socket and prints the
// reply. Usage: zimbrel-desktop [--socket PATH] [--timeout MS] <request words...>
// ("zimbrel-desktop help" lists the requests). Exit status: 0 for an "OK" reply, 1 for
// "ERR", 2 when the desktop cannot be reached.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "sim/client.hpp"
#include "sim/control_socket.hpp"

namespace {

constexpr const char* help = R"(requests:
  key <name|code> [mods]         press a key (mods: cmd opt ctrl shift hyper, or 0x<flags>)
  hotkey <id>                    fire a global hot key
  midi <source> <word>...        send MIDI 1.0 words (e.g. 0x20903c64) from a source
  pick <title|tag>               pick a status-menu entry;  menu: list the entries
  tap | tap timeout              the key tap's state | time the tap out
  front [<bundle id>]            make frontmost | show the frontmost application
  launch|quit <bundle id>        start or quit an application;  apps: list them
  dialog <name>                  open a Pro Tools dialog (run_at_this_time, extend_fade, no_audio,
                                 no_voice, paste_mismatch)
  window|close <bundle id> <title>   open or close a window
  value <bundle id> <identifier> <text>  set an element's value
  click <x> <y>                  left click at a screen position
  tree <bundle id>               print the accessibility tree
  events [since <n>]             the journal
  wait [since <n>] <text> <ms>   wait for a journal line containing the text
  pasteboard | ui | ui <verb> [arg] | clock
)";

}  // namespace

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
    std::fputs(help, stdout);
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
