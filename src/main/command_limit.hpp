#pragma once
// The bound on the commands that run at once, whatever fired them (keys, MIDI, tap sequences,
// the control socket): every running command holds a thread, and many wait for seconds, so an
// unbounded flood of triggers would pile up threads until the machine gives out. Commands
// that act on Pro Tools have a share of their own below the bound: its scripting service
// answers one request at a time and never times out, so when Pro Tools hangs, its commands
// stay stuck, and the rest of the bound stays free for everything else (reloading, the
// windows, other applications). Status-menu picks run on the main thread and take no place.
#include <cstddef>

#include "vocab/event_tap/multitap.hpp"
#include "vocab/hotkeys/command.hpp"

namespace zimbrel::main {

// The most commands that run at once.
inline constexpr std::size_t command_limit = 64;
// The most of them that act on Pro Tools.
inline constexpr std::size_t pro_tools_share = 48;

// Which part of the bound a command counts against.
enum class Share { other, pro_tools };

// Commands of the Pro Tools branch act on Pro Tools; so does a tap item that opens an
// AudioSuite plug-in (one without a command).
Share share_of(const hotkeys::Command& command);
Share share_of(const event_tap::multitap::TapItem& item);

// Takes a place for one command of `share`; false when the bound, or the share, is reached:
// the command must not run. Every place taken is given back once, when its command has ended.
bool take_place(Share share);
void give_back_place(Share share);

// Commands running now (tests).
std::size_t commands_running();

}  // namespace zimbrel::main
