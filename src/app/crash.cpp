#include "app/crash.hpp"

#include <execinfo.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <iterator>
#include <utility>

#include "base/never_destroyed.hpp"
#include "base/signal_stack.hpp"

namespace zimbrel::app {

namespace {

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

// The signal being reported, 0 until the first fault claims the report, and how long its report
// may take: past that the process ends with the signal all the same, whatever the report waits
// on (standard error a full pipe that nobody reads, a lock held by a thread that the fault
// stopped).
std::atomic<int> reporting{0};
static_assert(std::atomic<int>::is_always_lock_free, "claimed from a signal handler");
constexpr unsigned report_seconds = 2;

// Ends the process with the default action of `sig`, from any thread: the signal is unblocked
// here, as it stays blocked on the thread that took it while its handler runs.
[[noreturn]] void end_with(int sig) {
  signal(sig, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  raise(sig);
  for (;;) pause();  // not reached: the signal ends the process
}

void on_report_overdue(int) { end_with(reporting.load()); }

// Appends `text` at `at`, as much as fits before `end`; where the text ends.
char* append(char* at, const char* end, const char* text) {
  while (*text != '\0' && at < end) *at++ = *text++;
  return at;
}

void on_crash(int sig) {
  // The first fault reports. One of another kind that comes during its report, on another thread
  // or on this one (the report itself faulting), and one of the same kind on another thread,
  // wait here for the process to end with the first's signal, within the first's bound. (The
  // first's own kind stays blocked on this thread while the report runs: should the report fault
  // that way, the system ends the process with that signal at once.)
  int none = 0;
  if (!reporting.compare_exchange_strong(none, sig)) {
    for (;;) pause();
  }
  // The bound first: SIGALRM, unblocked on this thread so that one thread at least takes it
  // whatever the others block, ends the report in time.
  struct sigaction overdue {};
  overdue.sa_handler = on_report_overdue;
  sigemptyset(&overdue.sa_mask);
  sigaction(SIGALRM, &overdue, nullptr);
  sigset_t alarm_only;
  sigemptyset(&alarm_only);
  sigaddset(&alarm_only, SIGALRM);
  pthread_sigmask(SIG_UNBLOCK, &alarm_only, nullptr);
  alarm(report_seconds);

  // Async-signal-safe calls only, but for backtrace(), which is not one: its first call, at
  // start-up, loaded the unwinder, which is what allocates, and should it hang all the same (on
  // a lock the fault left held), the bound ends the process. The first line goes in one write,
  // so that no line another thread writes meanwhile comes inside it.
  char line[64];
  char* at = append(line, std::end(line), "zimbrel: fatal signal ");
  at = append(at, std::end(line), name_of(sig));
  at = append(at, std::end(line), ", stack trace:\n");
  ssize_t ignored = ::write(STDERR_FILENO, line, std::size_t(at - line));
  (void)ignored;
  void* frames[64];
  int n = backtrace(frames, 64);
  backtrace_symbols_fd(frames, n, STDERR_FILENO);
  end_with(sig);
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
  // Not reset on entry: a second fault of the same kind on another thread enters the handler
  // and waits for the first's report, where the default action would end the process at once.
  sa.sa_flags = SA_ONSTACK;
  for (const Fatal& f : fatal_signals) sigaction(f.sig, &sa, nullptr);

  struct sigaction pipe {};
  pipe.sa_handler = on_pipe;
  sigemptyset(&pipe.sa_mask);
  sigaction(SIGPIPE, &pipe, nullptr);
}

}  // namespace zimbrel::app
