#include "app/crash.hpp"

#include <execinfo.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>

#include <initializer_list>

namespace zimbrel::app {

namespace {

void write_str(const char* s) {
  ssize_t ignored = ::write(STDERR_FILENO, s, strlen(s));
  (void)ignored;
}

void on_crash(int sig) {
  // Only async-signal-safe calls here.
  write_str("zimbrel: fatal signal ");
  write_str(sigabbrev_np(sig) ? sigabbrev_np(sig) : "?");
  write_str(", stack trace:\n");
  void* frames[64];
  int n = backtrace(frames, 64);
  backtrace_symbols_fd(frames, n, STDERR_FILENO);
  signal(sig, SIG_DFL);
  raise(sig);
}

void on_pipe(int) {}

}  // namespace

void install_signal_handlers() {
  // Load the unwinder now: backtrace() may allocate on its first call.
  void* warm[1];
  backtrace(warm, 1);

  struct sigaction sa {};
  sa.sa_handler = on_crash;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESETHAND;
  for (int sig : {SIGSEGV, SIGILL, SIGBUS, SIGFPE}) sigaction(sig, &sa, nullptr);

  struct sigaction pipe {};
  pipe.sa_handler = on_pipe;
  sigemptyset(&pipe.sa_mask);
  sigaction(SIGPIPE, &pipe, nullptr);
}

}  // namespace zimbrel::app
