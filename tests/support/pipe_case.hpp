#pragma once
// A test case run in a process of its own (a death test) whose standard error is a pipe (or a
// terminal) that the case reads itself: for what a process writes to standard error while nobody
// reads it.
//
//   [[noreturn]] void my_case() { Case c; c.fill(); ...; c.expect(c.read_until("x\n"), "no x"); c.pass(); }
//   TEST(Suite, Name) { passes(my_case); }
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/resource.h>
#if defined(__linux__)
#include <sys/prctl.h>
#endif
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace zimbrel::test {

// A new pseudo-terminal with no processing of its output (a line comes as it was written): its
// master side, which reads what the terminal is written, and the terminal; both -1 if none could
// be made. The terminal takes writes while the master side has room for some, and a write larger
// than the room waits there for the reader.
struct Terminal {
  int master = -1;
  int terminal = -1;
};

inline Terminal open_terminal() {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0) return {};
  const int terminal =
      ::grantpt(master) == 0 && ::unlockpt(master) == 0 ? ::open(::ptsname(master), O_RDWR | O_NOCTTY) : -1;
  termios raw{};
  if (terminal >= 0 && ::tcgetattr(terminal, &raw) == 0) {
    ::cfmakeraw(&raw);
    if (::tcsetattr(terminal, TCSANOW, &raw) == 0) return {master, terminal};
  }
  if (terminal >= 0) ::close(terminal);
  ::close(master);
  return {};
}

// The user id of this process's own (root only), which no other process has.
inline uid_t own_uid() { return uid_t(1'600'000'000 + ::getpid() % 100'000'000); }

// Makes the process, every thread of it, that user (root only); whether it did.
inline bool become_own_user() {
  const uid_t uid = own_uid();
  return ::setresgid(gid_t(uid), gid_t(uid), gid_t(uid)) == 0 && ::setresuid(uid, uid, uid) == 0;
}

// Inside the case's process: its standard error is a pipe whose other end the case reads; what
// the case finds wrong is said on the test's own standard error, and the process ends.
class Case {
 public:
  Case() {
    ::alarm(60);  // a caller that waits on the pipe ends the case instead of hanging it
    int fds[2];
    if (::pipe(fds) != 0) fail("no pipe");
    verdict_ = ::dup(STDERR_FILENO);
    read_ = fds[0];
    ::dup2(fds[1], STDERR_FILENO);
    ::close(fds[1]);
    ::fcntl(read_, F_SETFL, O_NONBLOCK);
  }

  // Makes standard error a terminal instead (`open_terminal`), whose master side the case reads.
  void use_terminal() {
    const Terminal t = open_terminal();
    expect(t.master >= 0, "no pseudo-terminal");
    ::dup2(t.terminal, STDERR_FILENO);
    ::close(t.terminal);
    ::close(read_);
    read_ = t.master;
    ::fcntl(read_, F_SETFL, O_NONBLOCK);
  }

  // Whether standard error reports room for a write now.
  static bool room() {
    pollfd err{STDERR_FILENO, POLLOUT, 0};
    return ::poll(&err, 1, 0) == 1 && (err.revents & POLLOUT) != 0;
  }

  // Fills the pipe, so that the next write to it would wait.
  void fill() {
    ::fcntl(STDERR_FILENO, F_SETFL, O_NONBLOCK);
    while (::write(STDERR_FILENO, "\n", 1) == 1) {
    }
    ::fcntl(STDERR_FILENO, F_SETFL, 0);
    filled_ = true;
  }

  // What the pipe has held so far, without the newlines that filled it.
  const std::string& read() {
    while (take(4096) > 0) {
    }
    return text_;
  }

  // Reads at most `bytes` of what the pipe holds now, so that it has that much room again; how
  // many it read.
  std::size_t take(std::size_t bytes) {
    char chunk[4096];
    std::size_t got = 0;
    for (ssize_t n; got < bytes && (n = ::read(read_, chunk, std::min(sizeof chunk, bytes - got))) > 0;) {
      got += std::size_t(n);
      for (char c : std::string_view(chunk, std::size_t(n))) {
        if (c == '\n' && filled_ && (text_.empty() || text_.back() == '\n')) continue;
        text_ += c;
      }
    }
    return got;
  }

  // Reads until the text holds `needle`, for a few seconds at most.
  bool read_until(std::string_view needle) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (read().find(needle) == std::string::npos) {
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }

  void expect(bool ok, std::string_view what) {
    if (!ok) fail(std::string(what) + "; standard error held:\n" + text_.substr(0, 2000));
  }

  // Makes the process, every thread of it, a user of its own (root only). Its standard error
  // becomes that user's too, as a program's is when whoever started it made it, unless
  // `stderr_of_another`.
  void own_user(bool stderr_of_another = false) {
    expect(stderr_of_another || ::fchown(STDERR_FILENO, own_uid(), gid_t(own_uid())) == 0,
           "standard error not the user's");
    expect(become_own_user(), "no user of its own");
  }

  // The same, and that user may have no more than `threads` threads, those of this process among
  // them (with one, no thread can start); returns the limit to lift the quota with.
  rlimit threads_at_most(long threads, bool stderr_of_another = false) {
    rlimit limit{};
    expect(::getrlimit(RLIMIT_NPROC, &limit) == 0, "no limit to read");
    limit_ = limit;
    own_user(stderr_of_another);
    const rlimit quota{rlim_t(threads), limit.rlim_max};
    expect(::setrlimit(RLIMIT_NPROC, &quota) == 0, "no quota of its own");
    return limit;
  }
  rlimit no_threads(bool stderr_of_another = false) { return threads_at_most(1, stderr_of_another); }

  [[noreturn]] void pass() {
    say_passed();
    std::_Exit(0);
  }

  // Says that the case passed, should the process then end with status 0.
  void say_passed() { (void)!::write(verdict_, "passed\n", 7); }

  // Ends the process as a program ends, its libraries' ends run; the case passes if it was said to
  // (`say_passed`), before or during those ends. Should one of them wait, the alarm ends the
  // process instead, and the case fails. A thread quota is lifted first (a thread that has not
  // started by now is not started by the end), and the process may be looked into again as before
  // its user changed: the leak check at the end needs both.
  [[noreturn]] void end_by_exit() {
    if (limit_) (void)::setrlimit(RLIMIT_NPROC, &*limit_);
#if defined(__linux__)
    (void)::prctl(PR_SET_DUMPABLE, 1);
#endif
    std::exit(0);
  }

 private:
  [[noreturn]] void fail(const std::string& why) {
    (void)!::write(verdict_, why.data(), why.size());
    std::_Exit(1);
  }

  int verdict_ = -1;
  std::optional<rlimit> limit_;  // the limit before `no_threads`
  int read_ = -1;
  bool filled_ = false;
  std::string text_;
};

// Runs `run` (a case) in a process of its own, which says whether it passed.
inline void passes(void (*run)()) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "passed");
}

}  // namespace zimbrel::test
