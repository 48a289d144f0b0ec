#pragma once
// A test case run in a process of its own (a death test) whose standard error is a pipe that the
// case reads itself: for what a process writes to standard error while nobody reads it.
//
//   [[noreturn]] void my_case() { Case c; c.fill(); ...; c.expect(c.read_until("x\n"), "no x"); c.pass(); }
//   TEST(Suite, Name) { passes(my_case); }
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>

namespace zimbrel::test {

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
    char chunk[4096];
    for (ssize_t n; (n = ::read(read_, chunk, sizeof chunk)) > 0;) {
      for (char c : std::string_view(chunk, std::size_t(n))) {
        if (c == '\n' && filled_ && (text_.empty() || text_.back() == '\n')) continue;
        text_ += c;
      }
    }
    return text_;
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

  // Makes the process a user of its own that already has its one process, so that no thread can
  // start (root only); returns the limit to lift the quota with.
  rlimit no_threads() {
    const uid_t uid = uid_t(1'600'000'000 + ::getpid() % 100'000'000);
    rlimit limit{};
    expect(::getrlimit(RLIMIT_NPROC, &limit) == 0, "no limit to read");
    const rlimit quota{1, limit.rlim_max};
    expect(::setresgid(gid_t(uid), gid_t(uid), gid_t(uid)) == 0 && ::setresuid(uid, uid, uid) == 0 &&
               ::setrlimit(RLIMIT_NPROC, &quota) == 0,
           "no user and quota of its own");
    return limit;
  }

  [[noreturn]] void pass() {
    (void)!::write(verdict_, "passed\n", 7);
    std::_Exit(0);
  }

 private:
  [[noreturn]] void fail(const std::string& why) {
    (void)!::write(verdict_, why.data(), why.size());
    std::_Exit(1);
  }

  int verdict_ = -1;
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
