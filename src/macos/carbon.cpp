/*
 * Turns the two registered global hot keys into typed secret text. install_carbon_handler puts in
 * one handler that hands each pressed hot key's id to whatever receiver set_hotkey_callback last
 * stored, and register_carbon_hotkey tags each registration with this file's signature. With
 * on_hotkey as the receiver, id 1 or 2 reads that secret from the platform's store and decodes it
 * as UTF-8. Each character is mapped through key_for_character to a US-layout key, posted to the
 * session's event stream, and followed by Return, after which the text is zeroed.
 */
#include "macos/carbon.hpp"

#include <atomic>
#include <string>
#include <string_view>

#include "base/utf8.hpp"
#include "macos/input.hpp"
#include "platform/modifier_flags.hpp"
#include "platform/platform.hpp"

namespace zimbrel::macos::carbon {

namespace {

using event_tap::keys::Code;

// Every registration made here carries this signature beside its own id.
constexpr std::uint32_t signature = platform::four_cc("zmbl");

// Null until set_hotkey_callback runs, and the handler calls nothing while it is null; the atomic
// load and store let the two meet without a lock.
std::atomic<Receiver> g_callback{nullptr};

// The characters of the US layout's printing keys, unshifted and shifted, beside their keys.
constexpr std::string_view plain = "abcdefghijklmnopqrstuvwxyz1234567890-=[]\\;',./` \t";
// shifted is two characters shorter because space and tab have no shifted form, so index i of
// either string names keys[i]: '!' sits at 26 in shifted, and keys[26] is _1.
constexpr std::string_view shifted = "ABCDEFGHIJKLMNOPQRSTUVWXYZ!@#$%^&*()_+{}|:\"<>?~";
// clang-format off
constexpr Code keys[] = {
    Code::a, Code::b, Code::c, Code::d, Code::e, Code::f, Code::g, Code::h, Code::i, Code::j, Code::k, Code::l,
    Code::m, Code::n, Code::o, Code::p, Code::q, Code::r, Code::s, Code::t, Code::u, Code::v, Code::w, Code::x,
    Code::y, Code::z,
    Code::_1, Code::_2, Code::_3, Code::_4, Code::_5, Code::_6, Code::_7, Code::_8, Code::_9, Code::_0,
    Code::minus, Code::equal, Code::left_bracket, Code::right_bracket, Code::backslash, Code::semicolon, Code::quote,
    Code::comma, Code::period, Code::slash, Code::grave,
    Code::space, Code::tab,  // unshifted only
};
// clang-format on
static_assert(std::size(keys) == plain.size() && shifted.size() == plain.size() - 2);

// Wipes a secret's bytes in a way the compiler keeps.
void wipe(std::string& text) {
  volatile char* p = text.data();
  for (std::size_t i = 0; i < text.size(); ++i) p[i] = 0;
  // Clearing comes after the zeroing, so the size is still the full length while the bytes are
  // overwritten.
  text.clear();
}

void type_secret(int which) {
  std::optional<std::string> text = platform::get().secrets.secret(which);
  if (!text) return;
  // i moves by the decoded length, or by one byte when decoding fails (n is 0), so a bad byte is
  // skipped and the loop always advances; "é" decodes to 0xE9 and is then dropped by
  // key_for_character.
  for (std::size_t i = 0; i < text->size();) {
    char32_t c = 0;
    const std::size_t n = utf8::decode(*text, i, c);
    i += n == 0 ? 1 : n;
    if (n == 0) continue;
    if (auto key = key_for_character(c)) {
      // The press goes to the session rather than to one application (to_app is false), so
      // App::None is never looked at; the flag is exactly shift or nothing.
      actions::keypress(event_tap::keys::code_value(key->code), key->shift ? platform::flag_shift : 0,
                        actions::App::None, false);
    }
  }
  // Sent even when every character was dropped, but never for an unset text, which returned above.
  actions::keypress(event_tap::keys::code_value(Code::return_key), 0, actions::App::None, false);
  wipe(*text);
}

}  // namespace

std::optional<TypedKey> key_for_character(char32_t c) {
  // NUL and anything outside ASCII have no key; past this test the narrowing to char keeps the
  // value.
  if (c == 0 || c >= 0x80) return std::nullopt;
  const char ch = static_cast<char>(c);
  // plain is searched first, so every unshifted character, space and tab included, comes back
  // without Shift; '?' is missing from plain, sits at 45 in shifted, and so gives keys[45], slash,
  // with Shift.
  if (auto at = plain.find(ch); at != std::string_view::npos) return TypedKey{keys[at], false};
  if (auto at = shifted.find(ch); at != std::string_view::npos) return TypedKey{keys[at], true};
  return std::nullopt;
}

void install_carbon_handler() {
  // The handler returns 0 whether or not a receiver is set, so the press is consumed either way.
  platform::get().input.install_hotkey_handler([](platform::HotkeyId id) -> std::int32_t {
    if (Receiver receiver = g_callback.load()) receiver(id.id);
    return 0;  // noErr: the key press is consumed
  });
}

void set_hotkey_callback(Receiver receiver) { g_callback.store(receiver); }

void register_carbon_hotkey(std::uint32_t key_code, std::uint32_t carbon_modifiers, std::uint32_t id) {
  (void)platform::get().input.register_hotkey(key_code, carbon_modifiers, platform::HotkeyId{signature, id});
}

// Two separate tests: only ids 1 and 2 do anything, and each does exactly one thing.
void on_hotkey(std::uint32_t id) {
  if (id == 1) pw1();
  if (id == 2) pw2();
}

void pw1() { type_secret(1); }
void pw2() { type_secret(2); }

}  // namespace zimbrel::macos::carbon
