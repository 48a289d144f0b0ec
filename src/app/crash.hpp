#pragma once

namespace zimbrel::app {

// Installs the handler that prints a diagnostic and a stack trace on SIGSEGV, SIGILL,
// SIGBUS and SIGFPE, on the thread's alternate signal stack (so a stack overflow is reported
// too; the calling thread, the main one, is given such a stack here), then ends the process
// with that signal, within 2 seconds however far standard error took the report (the first
// fault's signal and bound, whatever faults come during its report); and an empty
// SIGPIPE handler so that a write to a closed connection returns an error instead of ending
// the process.
void install_signal_handlers();

}  // namespace zimbrel::app
