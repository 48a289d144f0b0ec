#include "main/run.hpp"

#include <string_view>

#include "base/log.hpp"
#include "macos/app.hpp"
#include "macos/app_bundle.hpp"
#include "macos/window_title.hpp"
#include "main/command_thread.hpp"
#include "main/registry.hpp"
#include "main/tap_sequence.hpp"
#include "platform/platform.hpp"

namespace zimbrel::main {

namespace {

using event_tap::keys::KeyTrigger;
using event_tap::midi::MidiTrigger;

bool key_passes(const hotkeys::Hotkey& binding, const KeyTrigger& trigger) {
  if (!binding.key || !trigger.key || *binding.key != *trigger.key) return false;
  const event_tap::keys::Flags held{trigger.command, trigger.option, trigger.control, trigger.shift};
  return event_tap::keys::fold(binding.modifiers) == held;
}

bool midi_passes(const hotkeys::Hotkey& binding, const MidiTrigger& trigger) {
  if (!binding.midi) return false;
  const MidiTrigger& want = *binding.midi;
  if (want.msg != trigger.msg || want.note != trigger.note) return false;
  if (!want.device || !trigger.device) return true;
  return *want.device == *trigger.device;
}

bool trigger_passes(const hotkeys::Hotkey& binding, const Trigger& trigger) {
  if (const auto* key = std::get_if<KeyTrigger>(&trigger.value)) return key_passes(binding, *key);
  return midi_passes(binding, std::get<MidiTrigger>(trigger.value));
}

bool apps_pass(const std::vector<macos::actions::App>& apps, std::string_view frontmost) {
  for (macos::actions::App app : apps)
    if (std::string_view(macos::actions::bundle_id(app)) == frontmost) return true;
  return false;
}

bool window_passes(const std::string& window) {
  if (window.empty()) return true;
  return std::string_view(macos::get_frontmost_window_title()).find(window) != std::string_view::npos;
}

void record_tap(const hotkeys::Hotkey& binding) {
  const auto& items = binding.multitap->items;
  if (!event_tap::multitap::record_tap(items, platform::get().clock.now_ms())) return;
  // No resolver was running: start one. When that fails, drop the sequence so that the next
  // tap starts afresh rather than waiting for a resolver that never comes.
  if (!event_tap::multitap::start_resolver_thread()) event_tap::multitap::take();
}

}  // namespace

const hotkeys::Hotkey* match(const Trigger& trigger, Bindings table) {
  // Read once per trigger; the text stays valid on this thread until its next call, and
  // nothing below calls it again.
  const std::string_view frontmost = macos::get_frontmost_bundle_id();

  // The cheap trigger test comes first, so the application lookups and the window-title
  // read are made only for bindings whose trigger already matches; the first binding that
  // passes all three tests is the same in any order.
  for (const hotkeys::Hotkey& binding : table) {
    if (!trigger_passes(binding, trigger)) continue;
    if (binding.apps && !apps_pass(*binding.apps, frontmost)) continue;
    if (binding.window && !window_passes(*binding.window)) continue;
    return &binding;
  }
  return nullptr;
}

bool run(const Trigger& trigger) {
  const hotkeys::Hotkey* binding = match(trigger, registry());
  if (binding == nullptr) return false;
  if (binding->name) log::print("{}\n", *binding->name);
  if (binding->multitap) {
    record_tap(*binding);
  } else if (binding->command) {
    (void)start_command_thread(*binding->command);  // handled even when it cannot start
  }
  return true;
}

}  // namespace zimbrel::main
