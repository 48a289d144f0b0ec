#pragma once
// The two global hot keys: registered with the system so they work in every application,
// whether the key bindings are switched on or not. Each types one of the user's secret texts
// (kept in the platform's secret store) into the focused field, then Return.
#include <cstdint>
#include <optional>

#include "vocab/event_tap/keys.hpp"

namespace zimbrel::macos::carbon {

// Installs the hot-key-pressed handler on the application's event target (once, never
// removed). The handler reads the hot key's id, calls the receiver with it when one is set,
// and consumes the key press.
void install_carbon_handler();
// The receiver the handler calls with a hot key's id (main thread).
using Receiver = void (*)(std::uint32_t id);
void set_hotkey_callback(Receiver receiver);
// Registers a hot key with the signature "zmbl" and `id`; a registration the system refuses
// (another program holds the combination) is not reported.
void register_carbon_hotkey(std::uint32_t key_code, std::uint32_t carbon_modifiers, std::uint32_t id);

// The receiver start-up registers: id 1 types secret text 1, id 2 secret text 2, any other id
// nothing.
void on_hotkey(std::uint32_t id);
// Types secret text 1 (2): one key press per character into the user's event stream, with
// exactly the shift flag when the character needs Shift and no flag otherwise, then Return. An
// unset text types nothing, not even Return; a character no key of the US layout makes is
// left out. The text is wiped from memory once typed; it is never written anywhere.
void pw1();
void pw2();

// The key of the US layout that types `c`, and whether it needs Shift; absent for anything
// else.
struct TypedKey {
  event_tap::keys::Code code;
  bool shift = false;
};
std::optional<TypedKey> key_for_character(char32_t c);

}  // namespace zimbrel::macos::carbon
