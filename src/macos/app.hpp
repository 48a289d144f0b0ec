#pragma once
// Application control over the workspace: the frontmost application, focusing or launching,
// the installed test, process lookup and quitting. Strings in are borrowed NUL-terminated
// UTF-8 (a null pointer reads as ""); nothing here reports an error other than through its
// result. Safe to call from any thread.
#include <cstddef>
#include <cstdint>

#include "vocab/macos/actions.hpp"

namespace zimbrel::macos {

// Room for a bundle identifier and its NUL in `get_frontmost_bundle_id`'s buffer.
inline constexpr std::size_t bundle_id_buffer_size = 256;

// The frontmost application's bundle identifier; "" when nothing is frontmost, it has none, or
// it is too long for the buffer. The buffer is the calling thread's own and holds the text
// until that thread calls again. Only reads the frontmost application (it runs inside the key
// tap's callback).
const char* get_frontmost_bundle_id();

// Activates the first running instance with that identifier (all its windows forward) and
// returns what the activation returns. When none runs: false without `launch`; with `launch`,
// opens the installed application and returns true at once (false when none is installed).
bool focus_or_launch_app(const char* bundle_id, bool launch);

// Whether the system can name an application file for that identifier.
bool is_app_installed(const char* bundle_id);

// Process id of the first running instance with that identifier, -1 when none runs.
std::int32_t get_pid_for_bundle_id(const char* bundle_id);

// Asks every running instance with that identifier to terminate (not forced).
void quit_app(const char* bundle_id);

}  // namespace zimbrel::macos

namespace zimbrel::macos::actions {

// `focus_or_launch_app` for the application's bundle identifier of the moment.
bool focus_app(App app, bool launch);

}  // namespace zimbrel::macos::actions
