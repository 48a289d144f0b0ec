/*
 * Reads the frontmost application's focused window title through accessibility, and hands it out
 * as a string or through a fixed per-thread buffer.
 */
#include "macos/window_title.hpp"

#include <cstring>

#include "macos/ax.hpp"

namespace zimbrel::macos {

namespace {
constexpr std::size_t buffer_size = 256;
}  // namespace

std::string frontmost_window_title() {
  auto front = platform::get().workspace.frontmost();
  if (!front || front->pid <= 0) return {};
  platform::Element app = ax::port().application(front->pid);
  if (!app) return {};
  auto window = ax::element(app, "AXFocusedWindow");
  if (!window) return {};
  // Limited to the buffer size that get_frontmost_window_title copies into.
  return ax::fit(ax::text(*window, "AXTitle").value_or(""), buffer_size);
}

const char* get_frontmost_window_title() {
  thread_local char buffer[buffer_size];
  std::string title = frontmost_window_title();
  // The terminating NUL is copied too, so an empty title gives an empty C string.
  std::memcpy(buffer, title.c_str(), title.size() + 1);
  return buffer;
}

}  // namespace zimbrel::macos
