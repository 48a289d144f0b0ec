#pragma once
// The status-menu handler: carries out a pick in the daemon's status-bar menu.
#include <cstdint>
#include <string_view>

namespace zimbrel::main {

// The tags the status item gives its entries.
enum class MenuTag : std::int32_t {
  ExportZon = 1,
  ExportJson = 2,
  Reload = 3,
  Open = 4,
  Documentation = 5,
  InstallPlugin = 6,
  ToggleHotkeys = 7,
  ShowHotkeys = 8,
};

// The documentation page, opened with the system `open` command.
inline constexpr std::string_view documentation_address = "https://www.tamberlin.com/zimbrel/documentation.php";

// Runs on the main thread with the picked entry's tag; any other value does nothing. Errors
// of the services it calls are not reported.
void on_menu(int tag);

}  // namespace zimbrel::main
