#include "macos/input.hpp"

#include "macos/app.hpp"
#include "macos/app_bundle.hpp"
#include "platform/platform.hpp"

namespace zimbrel::macos::actions {

void keypress(std::uint16_t key_code, std::uint64_t flags, App app, bool to_app) {
  auto& input = platform::get().input;
  if (to_app) {
    std::int32_t pid = get_pid_for_bundle_id(bundle_id(app));
    // Not running: the press has nowhere to go. Posting to -1 is never meant as "every process".
    if (pid == platform::no_pid) return;
    input.post_key_to_pid(pid, key_code, true, flags);
    input.post_key_to_pid(pid, key_code, false, flags);
  } else {
    input.post_key_to_session(key_code, true, flags);
    input.post_key_to_session(key_code, false, flags);
  }
}

}  // namespace zimbrel::macos::actions

namespace zimbrel::macos {

void mouseClick() {
  auto& input = platform::get().input;
  auto where = input.mouse_location();
  if (!where) return;
  input.post_mouse(platform::EventType::left_mouse_down, *where, 0);
  input.post_mouse(platform::EventType::left_mouse_up, *where, 0);
}

}  // namespace zimbrel::macos
