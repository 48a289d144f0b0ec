#pragma once
// The event flag masks of the four modifier keys, as key events carry them.
#include <cstdint>

namespace zimbrel::platform {

inline constexpr std::uint64_t flag_shift = 0x20000;
inline constexpr std::uint64_t flag_control = 0x40000;
inline constexpr std::uint64_t flag_option = 0x80000;
inline constexpr std::uint64_t flag_command = 0x100000;

}  // namespace zimbrel::platform
