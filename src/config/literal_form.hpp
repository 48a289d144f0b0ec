#pragma once
// The struct-literal form of the binding list, as the export writes "config.zon".
#include <span>
#include <string>

#include "vocab/hotkeys/hotkey.hpp"

namespace zimbrel::config::literal_writer {

// The whole text: an anonymous container of binding records; no line break after the "}".
std::string write_hotkeys(std::span<const hotkeys::Hotkey> hotkeys);

}  // namespace zimbrel::config::literal_writer
