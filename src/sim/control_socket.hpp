#pragma once
// The desktop's control socket: a person or a test acts on the simulated machine and reads
// what happened. One request line per connection, one reply, then the connection closes.
//
// Where: "$ZIMBREL_SIM_SOCKET" when that is set, else "desktop.sock" beside the daemon's own
// socket ("$HOME/Library/Application Support/zimbrel/desktop.sock"). The folder belongs to the
// daemon: the server waits for it to exist rather than making it.
//
// Replies start with "OK" or "ERR <reason>"; data follows on further lines. An application is
// named by its bundle identifier or by its vocabulary name (Protools, Reaper, Soundminer, Rx,
// Sorvane, Matchbox, Envy, Spectralayers; also Finder). Requests:
//   key <name|code> [mods]      key down then key up through the session tap;
//                               mods: cmd opt ctrl shift hyper (any order, "+" or blanks) or 0x<flags>
//                               -> "OK down=<pass|swallow|untapped> up=..." ("OK queued" when the
//                               main loop did not take them within 2 s)
//   hotkey <id>                 fire a registered global hot key
//   midi <source> <word>...     one event list of 32-bit words (0x.. or decimal) from a source
//                               (by name, else by index)
//   pick <title|tag>            pick a status-menu entry
//   menu                        the status item and its menu entries
//   tap | tap timeout           the key tap's state | the system disables it on a time-out
//   front [<bundle id>]         make an application frontmost | print the frontmost one
//   launch <bundle id>          -> "OK pid=<pid>"
//   quit <bundle id>
//   apps                        every application: pid, installed, running, frontmost
//   dialog <name>               open one of Pro Tools' dialogs (run_at_this_time, extend_fade,
//                               no_audio, no_voice, paste_mismatch) or another Pro Tools template
//   window <bundle id> <title>  open a window template by name, else a plain window with that title
//   close <bundle id> <title>   close a window
//   value <bundle id> <identifier> <text>   set an element's value (a track renamed, ...)
//   click <x> <y>               a left click at a screen position
//   tree <bundle id>            the application's element tree
//   events [since <n>]          journal lines "<n> <text>"
//   wait [since <n>] <text> <ms>  first journal line containing <text> -> "OK <n> <line>" or "ERR timeout"
//   pasteboard                  -> "OK" and the pasteboard's text on the next line (or "ERR empty")
//   ui                          the headless windows, their views and table rows
//   ui <verb> [argument]        type <text> | key <code> [chars] [0x<flags>] | select <row> |
//                               double <row> | header <column id> | click <button> |
//                               choose <tag|title> | close | resize <w> <h>
//   clock                       the machine's clock in ms
#include <string>
#include <string_view>

#include "sim/desktop.hpp"

namespace zimbrel::sim {

// The socket path as described above; empty when neither variable gives one.
std::string desktop_socket_path();

// Answers one request line (without its line end).
std::string handle_desktop_request(SimDesktop& desktop, std::string_view line);

class ControlSocket {
 public:
  // Starts serving on its own thread.
  ControlSocket(SimDesktop& desktop, std::string path);
  // Stops serving and waits for the requests in progress.
  ~ControlSocket();
  ControlSocket(const ControlSocket&) = delete;
  ControlSocket& operator=(const ControlSocket&) = delete;
  const std::string& path() const { return path_; }

 private:
  void serve();
  SimDesktop& desktop_;
  std::string path_;
  std::mutex mutex_;  // guards stop_, active_
  std::condition_variable idle_;
  bool stop_ = false;
  int active_ = 0;  // the server thread and the connections being answered
};

}  // namespace zimbrel::sim
