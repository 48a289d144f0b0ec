#pragma once
// Error values. Every failure is one of these names, returned as a value and printed by name.
#include <cstdint>
#include <expected>
#include <string_view>

namespace zimbrel {

enum class Error : std::uint16_t {
#define X(name) name,
#include "base/error.def"
#undef X
};

// The error's name as the log prints it, without the "error." prefix.
std::string_view error_name(Error e) noexcept;

// Maps a system error number (errno) to its error value.
Error error_from_errno(int err) noexcept;

template <class T>
using Result = std::expected<T, Error>;

using Status = std::expected<void, Error>;

inline std::unexpected<Error> fail(Error e) { return std::unexpected<Error>(e); }

}  // namespace zimbrel
