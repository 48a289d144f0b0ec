// Stand-in for the accessibility bridge's window-title read while that bridge is not in the
// tree: the frontmost application's focused window title through the accessibility port.
#include <cstring>
#include <string>

#include "main/window_title.hpp"
#include "platform/platform.hpp"

namespace zimbrel::macos {

const char* get_frontmost_window_title() {
  thread_local char buffer[256];
  buffer[0] = '\0';
  const auto& p = platform::get();
  auto front = p.workspace.frontmost();
  if (!front) return buffer;
  auto app = p.accessibility.application(front->pid);
  auto window = p.accessibility.attribute(app, "AXFocusedWindow");
  if (!window) return buffer;
  const auto* element = std::get_if<platform::Element>(&window->v);
  if (element == nullptr) return buffer;
  auto title = p.accessibility.attribute(*element, "AXTitle");
  if (!title || title->string() == nullptr) return buffer;
  const std::string& text = *title->string();
  if (text.size() + 1 > sizeof buffer) return buffer;
  std::memcpy(buffer, text.data(), text.size() + 1);
  return buffer;
}

}  // namespace zimbrel::macos
