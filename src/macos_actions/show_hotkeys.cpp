#include "macos_actions/show_hotkeys.hpp"

#include <array>
#include <new>
#include <string>
#include <string_view>
#include <utility>

namespace zimbrel::macos::actions {

namespace {

using event_tap::keys::Code;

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

// One binding's row, made on the main thread by the show that reaches the window.
windows::HotkeyRow hotkey_row(const hotkeys::Hotkey& b) {
  windows::HotkeyRow row{
      std::string(none), {}, apps_text(b.apps), std::string(b.name ? std::string_view(*b.name) : none)};
  if (b.key) {
    row[0] = key_text(*b.key);
    row[1] = modifier_text(b.modifiers);
  } else if (b.midi) {
    row[0] = std::to_string(b.midi->note);
    row[1] = msg_names[static_cast<std::size_t>(b.midi->msg)];
  }
  return row;
}

}  // namespace

Status show_hotkeys(windows::HotkeyTable registry) {
  try {
    windows::show_hotkey_window(std::move(registry), &hotkey_row);
    return {};
  } catch (const std::bad_alloc&) {
    return fail(Error::OutOfMemory);
  }
}

}  // namespace zimbrel::macos::actions
