/*
 * Thin wrappers over the platform workspace, keyed by bundle identifier. A null pointer reads as
 * an empty view through `text`. Where several instances run, lookups take the first one the
 * workspace lists.
 */
#include "macos/app.hpp"

#include <cstring>
#include <string_view>

#include "macos/app_bundle.hpp"
#include "platform/platform.hpp"

namespace zimbrel::macos {

namespace {

std::string_view text(const char* s) { return s == nullptr ? std::string_view() : std::string_view(s); }

platform::Workspace& workspace() { return platform::get().workspace; }

}  // namespace

const char* get_frontmost_bundle_id() {
  // One buffer per thread: the matcher on the main thread, the MIDI thread and command
  // threads each keep their result until their own next call.
  thread_local char buffer[bundle_id_buffer_size];
  // The buffer is cleared first, so every early return gives "".
  buffer[0] = '\0';
  auto front = workspace().frontmost();
  if (!front || !front->bundle_id) return buffer;
  const std::string& id = *front->bundle_id;
  // With 256 bytes, an identifier of 255 characters fits with its NUL; one of 256 gives "".
  if (id.size() + 1 > sizeof buffer) return buffer;
  std::memcpy(buffer, id.data(), id.size());
  buffer[id.size()] = '\0';
  return buffer;
}

bool focus_or_launch_app(const char* bundle_id, bool launch) {
  auto& ws = workspace();
  auto apps = ws.running(text(bundle_id));
  // Only the first listed instance is activated, and the result is whatever the activation
  // reports.
  if (!apps.empty()) return ws.activate(apps.front().pid, true);
  if (!launch) return false;
  auto location = ws.application_location(text(bundle_id));
  if (!location) return false;
  // Returns true once the open is requested, without waiting for the application to start.
  ws.open_application(*location);
  return true;
}

bool is_app_installed(const char* bundle_id) { return workspace().application_location(text(bundle_id)).has_value(); }

std::int32_t get_pid_for_bundle_id(const char* bundle_id) {
  auto apps = workspace().running(text(bundle_id));
  return apps.empty() ? platform::no_pid : apps.front().pid;
}

void quit_app(const char* bundle_id) {
  auto& ws = workspace();
  // Every listed instance is asked to quit, not only the first.
  for (const auto& app : ws.running(text(bundle_id))) ws.terminate(app.pid);
}

}  // namespace zimbrel::macos

namespace zimbrel::macos::actions {

bool focus_app(App app, bool launch) { return focus_or_launch_app(bundle_id(app), launch); }

}  // namespace zimbrel::macos::actions
