#pragma once
// The tags the status item gives its menu entries, and the status-menu handler takes.
#include <cstdint>

namespace zimbrel::main {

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

}  // namespace zimbrel::main
