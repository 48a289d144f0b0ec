#include "macos/applescript.hpp"

#include "platform/platform.hpp"

namespace zimbrel::macos {

void run_applescript(const char* source) {
  if (source == nullptr) return;
  (void)platform::get().workspace.run_applescript(source);
}

}  // namespace zimbrel::macos
