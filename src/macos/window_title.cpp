#include "macos/window_title.hpp"

#include <cstring>

#include "platform/platform.hpp"

namespace zimbrel::macos {

const char* get_frontmost_window_title() {
  static constexpr std::size_t buffer_size = 256;
  thread_local char buffer[buffer_size];
  const auto& p = platform::get();
  auto front = p.workspace.frontmost();
  if (!front || front->pid <= 0) return "";
  platform::Element app = p.accessibility.application(front->pid);
  if (!app) return "";
  auto window = p.accessibility.attribute(app, "AXFocusedWindow");
  if (!window || window->element() == nullptr || !*window->element()) return "";
  auto title = p.accessibility.attribute(*window->element(), "AXTitle");
  if (!title || title->string() == nullptr) return "";
  const std::string& text = *title->string();
  if (text.size() >= buffer_size) return "";
  std::memcpy(buffer, text.data(), text.size());
  buffer[text.size()] = '\0';
  return buffer;
}

}  // namespace zimbrel::macos
