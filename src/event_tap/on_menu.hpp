#pragma once
// The status-menu handler: what happens when the user picks an entry of our status-bar menu.
#include <string_view>

#include "vocab/main/menu_tag.hpp"

namespace zimbrel::main {

// The documentation page, opened with the system `open` command.
inline constexpr std::string_view documentation_address = "https://www.tamberlin.com/zimbrel/documentation.php";

// Runs on the main thread with the picked entry's tag (a `MenuTag` value); any other value
// does nothing. An entry that stands for a command runs it through `main::dispatch` on this
// thread, as the same command from the control socket would run; the others open the
// documentation or install the Stream Deck plug-in. Errors are not reported.
void on_menu(int tag);

}  // namespace zimbrel::main
