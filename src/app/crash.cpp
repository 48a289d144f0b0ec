#include "app/crash.hpp"

#include <execinfo.h>
#include <pthread.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>

#include <utility>

#include "base/never_destroyed.hpp"
#include "base/signal_stack.hpp"

namespace zimbrel::app {

namespace {

void write_str(const char* s) {
  ssize_t ignored = ::write(STDERR_FILENO, s, strlen(s));
  (void)ignored;
}

// The signals of a fault in the program, with their names in the report.
struct Fatal {
  int sig;
  const char* name;
};
constexpr Fatal fatal_signals[] = {{SIGSEGV, "SEGV"}, {SIGILL, "ILL"}, {SIGBUS, "BUS"}, {SIGFPE, "FPE"}};

const char* name_of(int sig) {
  for (const Fatal& f : fatal_signals)
    if (f.sig == sig) return f.name;
  return "?";
}

// The signal being reported, and how long its report may take: past that the process ends
// with the signal all the same, whatever the report waits on (standard error a full pipe that
// nobody reads, a lock held by a thread that the fault stopped).
volatile sig_atomic_t reporting = 0;
constexpr unsigned report_seconds = 2;

// The process ends with the signal's default action. It may run on any thread: the signal is
// unblocked here, as it stays blocked on the one whose report ran out of time.
void on_report_overdue(int) {
  const int sig = reporting;
  signal(sig, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  raise(sig);
}

void on_crash(int sig) {
  // Only async-signal-safe calls here. First the bound: SIGALRM, unblocked on this thread so
  // that one thread at least takes it whatever the others block, ends the report in time.
  reporting = sig;
  struct sigaction overdue {};
  overdue.sa_handler = on_report_overdue;
  sigemptyset(&overdue.sa_mask);
  sigaction(SIGALRM, &overdue, nullptr);
  sigset_t alarm_only;
  sigemptyset(&alarm_only);
  sigaddset(&alarm_only, SIGALRM);
  pthread_sigmask(SIG_UNBLOCK, &alarm_only, nullptr);
  alarm(report_seconds);

  write_str("zimbrel: fatal signal ");
  write_str(name_of(sig));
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

  // The report runs on an alternate stack, so that a thread whose stack has run out still
  // gets one: the threads base/thread.hpp starts have theirs, and this one (the main thread)
  // keeps its own for the life of the process. Without it, the handler still runs wherever the
  // stack has room.
  if (auto stack = base::SignalStack::make(); stack) {
    static base::NeverDestroyed<base::SignalStack> main_stack(std::move(*stack));
    main_stack->use();
  }

  struct sigaction sa {};
  sa.sa_handler = on_crash;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESETHAND | SA_ONSTACK;
  for (const Fatal& f : fatal_signals) sigaction(f.sig, &sa, nullptr);

  struct sigaction pipe {};
  pipe.sa_handler = on_pipe;
  sigemptyset(&pipe.sa_mask);
  sigaction(SIGPIPE, &pipe, nullptr);
}

}  // namespace zimbrel::app
