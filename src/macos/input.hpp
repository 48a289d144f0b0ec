#pragma once
// Input we fabricate: a key press aimed at one application or at whatever has focus, and a
// click where the pointer already is. Fire and forget, on the calling thread.
#include <cstdint>

#include "vocab/macos/actions.hpp"

namespace zimbrel::macos::actions {

// Posts key down then key up for the virtual key code, carrying exactly `flags` (the
// `platform::flag_*` masks ORed together; 0 for none, whatever the user holds). With `to_app`,
// to the process of `app` (nothing reaches any application when it is not running); otherwise
// into the session's event stream, and `app` is not looked at.
void keypress(std::uint16_t key_code, std::uint64_t flags, App app, bool to_app);

}  // namespace zimbrel::macos::actions

namespace zimbrel::macos {

// A left-button down and up at the pointer's current position, to the hardware-level event
// stream; the pointer is not moved. Nothing is posted when the position cannot be read.
void mouseClick();

}  // namespace zimbrel::macos
