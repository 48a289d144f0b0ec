#include "macos/waits.hpp"

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "macos/ax.hpp"

namespace zimbrel::macos {

namespace {

using platform::Element;

constexpr std::int64_t pass_sleep_ms = 10;
// What a pass charges against the time-out: the focus wait counts in step with the clock, the
// window waits faster.
constexpr std::int32_t focus_step = 10;
constexpr std::int32_t window_step = 50;

// What one pass decided.
enum class Pass { done, again };

// Runs passes until one is done (true) or the counter, grown by `step` after each pass's
// sleep, reaches the time-out (false). `pass` gets the counter at the start of the pass.
bool run_passes(std::int32_t timeout, std::int32_t step, const std::function<Pass(std::int64_t counter)>& pass) {
  auto& clock = platform::get().clock;
  platform::Polling polling(clock);
  for (std::int64_t counter = 0;;) {
    if (pass(counter) == Pass::done) return true;
    clock.sleep_ms(pass_sleep_ms);
    counter += step;
    if (counter >= timeout) return false;
  }
}

// The application element of the first running instance; absent when none runs.
std::optional<Element> app_of(std::string_view bundle_id) {
  platform::Pid pid = ax::first_pid(bundle_id);
  if (pid == platform::no_pid) return std::nullopt;
  return ax::port().application(pid);
}

bool contains(const std::optional<std::string>& text, std::string_view part) {
  return text && !part.empty() && text->find(part) != std::string::npos;
}

}  // namespace

bool waitForFocus(std::string_view bundle_id, std::int32_t timeout_ms) {
  if (timeout_ms <= 0) return false;
  platform::Pid pid = ax::first_pid(bundle_id);
  if (pid == platform::no_pid) return false;
  return run_passes(timeout_ms, focus_step, [&](std::int64_t) {
    auto front = platform::get().workspace.frontmost();
    return front && front->pid == pid ? Pass::done : Pass::again;
  });
}

bool waitForWindow(std::string_view bundle_id, std::string_view text, std::int32_t timeout) {
  if (timeout <= 0) return false;
  auto app = app_of(bundle_id);
  if (!app) return false;
  return run_passes(timeout, window_step, [&](std::int64_t) {
    for (auto w : ax::list(*app, "AXWindows").value_or(std::vector<Element>{})) {
      if (contains(ax::text(w, "AXTitle"), text)) return Pass::done;
    }
    return Pass::again;
  });
}

bool waitForDialogToClose(std::string_view bundle_id, std::int32_t timeout) {
  if (timeout <= 0) return false;
  auto app = app_of(bundle_id);
  if (!app) return false;
  bool seen = false;
  return run_passes(timeout, window_step, [&](std::int64_t) {
    bool dialog = false;
    for (auto w : ax::list(*app, "AXWindows").value_or(std::vector<Element>{})) {
      if (ax::text(w, "AXSubrole") == "AXDialog") dialog = true;
    }
    if (!dialog && seen) return Pass::done;
    seen = dialog;
    return Pass::again;
  });
}

bool waitForElementToClose(std::string_view bundle_id, std::string_view text, std::int32_t timeout) {
  if (timeout <= 0) return false;
  auto app = app_of(bundle_id);
  if (!app) return false;
  constexpr std::int64_t enough = 200;
  bool seen = false;
  return run_passes(timeout, window_step, [&](std::int64_t counter) {
    bool found = false;
    for (auto w : ax::list(*app, "AXWindows").value_or(std::vector<Element>{})) {
      for (auto child : ax::children(w)) {
        if (contains(ax::text(child, "AXDescription"), text)) found = true;
      }
    }
    // Gone once it was seen; or, after a while, never there at all.
    if (!found && (seen || counter >= enough)) return Pass::done;
    seen = found;
    return Pass::again;
  });
}

}  // namespace zimbrel::macos
