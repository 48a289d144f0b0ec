#include "macos_actions/show_hotkeys.hpp"

#include <array>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "windows/hotkey_window.hpp"

namespace zimbrel::macos::actions {

namespace {

using event_tap::keys::Code;
using windows::HotkeyRow;

constexpr std::string_view none = "—";

// clang-format off
// The keys shown by a glyph; every other key shows its name.
struct Glyph {
  Code key;
  std::string_view text;
};
constexpr Glyph glyphs[] = {
    {Code::return_key, "⏎"},
    {Code::tab, "⇥"},
    {Code::space, "space"},
    {Code::backspace, "⌫"},
    {Code::escape, "esc"},
    {Code::delete_, "⌦"},
    {Code::left, "←"},
    {Code::right, "→"},
    {Code::down, "↓"},
    {Code::up, "↑"},
};

// Indexed by Command + 2 x Shift + 4 x Option + 8 x Control.
constexpr std::array<std::string_view, 16> modifier_texts{
    "", "⌘", "⇧", "⇧⌘", "⌥", "⌥⌘", "⌥⇧", "⌥⇧⌘",
    "⌃", "⌃⌘", "⌃⇧", "⌃⇧⌘", "⌃⌥", "⌃⌥⌘", "⌃⌥⇧", "⌃⌥⇧⌘",
};

// By `Msg` member.
constexpr std::array<std::string_view, 3> msg_names{"NoteOff", "NoteOn", "CC"};
// clang-format on

std::string_view key_text(Code key) {
  for (const auto& g : glyphs) {
    if (g.key == key) return g.text;
  }
  return event_tap::keys::name(key);
}

std::string_view modifier_text(const std::optional<std::vector<event_tap::keys::Modifier>>& modifiers) {
  const auto f = event_tap::keys::fold(modifiers);
  return modifier_texts[(f.command ? 1 : 0) + (f.shift ? 2 : 0) + (f.option ? 4 : 0) + (f.control ? 8 : 0)];
}

std::string apps_text(const std::optional<std::vector<App>>& apps) {
  if (!apps || apps->empty()) return "global";
  std::string out;
  for (App a : *apps) {
    if (!out.empty()) out += ", ";
    out += app_name(a);
  }
  return out;
}

const char* copy(std::string_view text, std::pmr::memory_resource& memory) {
  auto* p = static_cast<char*>(memory.allocate(text.size() + 1, 1));
  if (!text.empty()) std::memcpy(p, text.data(), text.size());
  p[text.size()] = '\0';
  return p;
}

}  // namespace

Status show_hotkeys(hotkeys::Bindings registry, std::pmr::memory_resource& memory) {
  try {
    if (registry.empty()) {
      windows::show_hotkey_window(nullptr, 0);
      return {};
    }
    auto* rows = static_cast<HotkeyRow*>(memory.allocate(sizeof(HotkeyRow) * registry.size(), alignof(HotkeyRow)));
    for (std::size_t i = 0; i < registry.size(); ++i) {
      const hotkeys::Hotkey& b = registry[i];
      std::string key(none), mods;
      if (b.key) {
        key = key_text(*b.key);
        mods = modifier_text(b.modifiers);
      } else if (b.midi) {
        key = std::to_string(b.midi->note);
        mods = msg_names[static_cast<std::size_t>(b.midi->msg)];
      }
      rows[i] = HotkeyRow{copy(key, memory), copy(mods, memory), copy(apps_text(b.apps), memory),
                          copy(b.name ? std::string_view(*b.name) : none, memory)};
    }
    windows::show_hotkey_window(rows, registry.size());
    return {};
  } catch (const std::bad_alloc&) {
    return fail(Error::OutOfMemory);
  }
}

}  // namespace zimbrel::macos::actions
