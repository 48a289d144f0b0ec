#pragma once
// Running AppleScript text.

namespace zimbrel::macos {

// Compiles and runs the source (borrowed NUL-terminated UTF-8); compile and run errors are
// dropped without a word.
void run_applescript(const char* source);

}  // namespace zimbrel::macos
