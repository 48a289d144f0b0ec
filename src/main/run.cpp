#include "main/run.hpp"

#include <cstdint>
#include <string_view>

#include "base/log.hpp"
#include "base/repeated_failure.hpp"
#include "macos/app.hpp"
#include "macos/app_bundle.hpp"
#include "macos/window_title.hpp"
#include "main/command_thread.hpp"
#include "main/tap_sequence.hpp"
#include "platform/platform.hpp"

namespace zimbrel::main {

namespace {

using event_tap::midi::MidiTrigger;
using macos::actions::App;

// What the walk of one trigger has read from the desktop: each fact read the first time a
// candidate needs it, and reused for the candidates after it.
class DesktopView {
 public:
  std::string_view frontmost() {
    if (!(read_ & front_bit)) {
      frontmost_ = macos::get_frontmost_bundle_id();
      read_ |= front_bit;
    }
    return frontmost_;
  }
  std::string_view window_title() {
    if (!(read_ & title_bit)) {
      title_ = macos::get_frontmost_window_title();
      read_ |= title_bit;
    }
    return title_;
  }
  std::string_view bundle_id(App app) {
    const auto slot = static_cast<std::size_t>(app);
    if (!(read_ & (1u << slot))) {
      const std::string_view id = macos::actions::bundle_id(app);
      ids_[slot] = {id.data(), id.size()};
      read_ |= 1u << slot;
    }
    return {ids_[slot].text, ids_[slot].size};
  }

 private:
  static constexpr std::size_t app_count = describe::Enum<App>::members.size();
  static constexpr std::uint32_t front_bit = 1u << app_count;
  static constexpr std::uint32_t title_bit = 1u << (app_count + 1);
  static_assert(app_count + 2 <= 32);

  // The texts stay valid on this thread until its next call of the same function, and the walk
  // calls each at most once.
  // Left unset until read, so that a walk that needs nothing costs nothing.
  struct Text {
    const char* text;
    std::size_t size;
  };
  std::uint32_t read_ = 0;  // which of the facts below have been read
  std::string_view frontmost_;
  std::string_view title_;
  Text ids_[app_count];
};

// Resolved in list order; passes as soon as one is the frontmost application.
bool apps_pass(const std::vector<App>& apps, DesktopView& desktop) {
  for (App app : apps)
    if (desktop.bundle_id(app) == desktop.frontmost()) return true;
  return false;
}

bool device_passes(const MidiTrigger& want, const MidiTrigger& trigger) {
  return !want.device || !trigger.device || *want.device == *trigger.device;
}

void record_tap(const hotkeys::Hotkey& binding, const Table& table) {
  // The pending items keep their table alive: a reload may replace it before the resolver runs.
  std::shared_ptr<const std::vector<event_tap::multitap::TapItem>> items(table.shared_from_this(),
                                                                         &binding.multitap->items);
  const std::string_view name = binding.name ? std::string_view(*binding.name) : std::string_view();
  if (!event_tap::multitap::record_tap(std::move(items), platform::get().clock.now_ms(), name)) return;
  // No resolver was running: start one. When that fails, drop the sequence so that the next
  // tap starts afresh rather than waiting for a resolver that never comes.
  if (!event_tap::multitap::start_resolver_thread()) event_tap::multitap::take();
}

}  // namespace

const hotkeys::Hotkey* match(const Trigger& trigger, const Table& table) {
  // The index gives the bindings whose trigger matches, in list order; the application and
  // window tests run on those only, and read the desktop only when one needs it.
  const std::span<const Candidate> candidates = table.index().candidates(trigger);
  if (candidates.empty()) return nullptr;
  DesktopView desktop;
  const Bindings bindings = table.bindings();
  for (const Candidate& c : candidates) {
    const hotkeys::Hotkey& binding = bindings[c.row];
    if (c.device && !device_passes(*binding.midi, std::get<MidiTrigger>(trigger.value))) continue;
    if (c.apps && !apps_pass(*binding.apps, desktop)) continue;
    if (c.window && desktop.window_title().find(*binding.window) == std::string_view::npos) continue;
    return &binding;
  }
  return nullptr;
}

bool run(const Trigger& trigger) {
  Reading reading;
  const hotkeys::Hotkey* binding = match(trigger, reading.table());
  if (binding == nullptr) return false;
  if (binding->name) log::print("{}\n", *binding->name);
  if (binding->multitap) {
    record_tap(*binding, reading.table());
  } else if (binding->command) {
    // Handled even when it cannot start; the failure is reported with the command's own prefix,
    // a flood of them a line a second.
    if (Status started = start_command_thread(*binding->command); !started)
      log::repeated_failure(hotkey_failure, started.error());
  }
  return true;
}

}  // namespace zimbrel::main
