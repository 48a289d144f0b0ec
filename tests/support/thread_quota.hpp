#pragma once
// The real daemon under a thread quota: it runs as a user id of the test's own, so that the
// quota (that user's process limit, `prlimit --nproc`) counts the daemon's threads alone. It
// needs root and setpriv; a test skips without them.
//
//   if (auto why = OwnUser::cannot()) GTEST_SKIP() << *why;
//   OwnUser user;
//   const long idle = user.idle_threads();      // what a daemon that serves uses, unbounded
//   Daemon d;  user.start(d, idle - 2);         // at most that many threads
//   Daemon e;  user.start_at_idle_count(e);     // serving, with no thread to spare
//   user.request(e, "RUN Socket");              // a client of the daemon's own user
//   user.limit_threads(e, 12);                  // a quota on the running daemon, and lifted:
//   user.limit_threads(e, std::nullopt);
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/daemon.hpp"

namespace zimbrel::test {

class OwnUser {
 public:
  // Why the daemon cannot run as a user of its own here; nothing when it can.
  static std::optional<std::string> cannot() {
    if (::geteuid() != 0) return "needs root: the daemon runs as a user of its own";
    if (!std::filesystem::exists(setpriv)) return "no setpriv";
    return std::nullopt;
  }

  uid_t uid() const { return uid_; }

  // Gives the daemon's home (as it stands: write its files first) to the user and starts the
  // daemon as that user, with at most `quota` threads when one is given.
  void start(Daemon& d, std::optional<long> quota = std::nullopt) const {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(d.home.path()))
      ASSERT_EQ(::lchown(entry.path().c_str(), uid_, gid_t(uid_)), 0) << entry.path();
    ASSERT_EQ(::chown(d.home.path().c_str(), uid_, gid_t(uid_)), 0);
    const std::string id = std::to_string(uid_);
    d.launcher = {setpriv, "--reuid=" + id, "--regid=" + id, "--clear-groups", "--"};
    if (quota) {
      const std::string n = std::to_string(*quota);
      d.launcher.insert(d.launcher.end(), {"/usr/bin/prlimit", "--nproc=" + n + ":" + n, "--"});
      // LeakSanitizer checks for leaks at exit from a thread of its own, which a daemon held to its
      // quota cannot start: its leaks are looked for in the daemons that run without one.
      d.env["LSAN_OPTIONS"] += ":detect_leaks=0";
    }
    ASSERT_NO_FATAL_FAILURE(d.start());
  }

  // The threads a daemon of this user uses once it serves and has nothing to do, without a
  // quota, once their number has held still for a while.
  long idle_threads() const {
    Daemon probe;
    start(probe);
    if (testing::Test::HasFatalFailure() || !probe.desktop().ready(10s) || !probe.menu_built()) {
      ADD_FAILURE() << "the daemon did not start: " << probe.program->stderr_text();
      return -1;
    }
    const long seen = settled_thread_count(probe.program->pid());
    probe.quit();
    return seen;
  }

  // Starts the daemon (its files written) with the quota that it uses idle, and waits until every
  // thread of its start-up runs and it serves: no command can then have a thread. A test goes on
  // only without a failure here.
  void start_at_idle_count(Daemon& d) const {
    const long idle = idle_threads();
    ASSERT_GT(idle, 1);
    ASSERT_NO_FATAL_FAILURE(start(d, idle));
    // Start-up's own threads first: the desktop answers a request on a thread of its own while
    // it can have one.
    ASSERT_TRUE(wait_for_socket(d.socket(), 10s)) << d.program->stderr_text();
    ASSERT_TRUE(eventually([&] { return thread_count(d.program->pid()) >= idle; }, 10s));
    ASSERT_TRUE(d.menu_built()) << d.program->stderr_text();
  }

  // Holds the running daemon to at most `threads` threads from now on, or, given none, lets it go
  // again: its soft limit, set by a process of the user (root here may lack the right to set another
  // user's limits), the hard one left as it is so that the quota can be lifted. Whether it was set.
  bool limit_threads(const Daemon& d, std::optional<long> threads) const {
    const pid_t pid = d.program->pid();
    const pid_t child = ::fork();
    if (child == 0) {
      if (::setresgid(gid_t(uid_), gid_t(uid_), gid_t(uid_)) != 0 || ::setresuid(uid_, uid_, uid_) != 0) ::_exit(2);
      rlimit limit{};
      if (::prlimit(pid, RLIMIT_NPROC, nullptr, &limit) != 0) ::_exit(3);
      limit.rlim_cur = threads ? rlim_t(*threads) : limit.rlim_max;
      ::_exit(::prlimit(pid, RLIMIT_NPROC, &limit, nullptr) == 0 ? 0 : 4);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

  // One request line on the control socket from a client running as the user (the daemon
  // serves its own user alone): the reply, or "no reply: <why>".
  std::string request(const Daemon& d, std::string_view line) const {
    int out[2];
    if (::pipe(out) != 0) return "no reply: no pipe";
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(out[0]);
      if (::setresgid(gid_t(uid_), gid_t(uid_), gid_t(uid_)) != 0 || ::setresuid(uid_, uid_, uid_) != 0) ::_exit(2);
      const std::string reply = d.request(line);
      (void)!::write(out[1], reply.data(), reply.size());
      ::_exit(0);
    }
    ::close(out[1]);
    std::string reply;
    char chunk[256];
    for (ssize_t n; (n = ::read(out[0], chunk, sizeof chunk)) > 0;) reply.append(chunk, std::size_t(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? reply : "no reply: the client could not become the user";
  }

 private:
  static constexpr const char* setpriv = "/usr/bin/setpriv";
  // A user id of this test process's own.
  uid_t uid_ = uid_t(1'500'000'000 + ::getpid() % 100'000'000);
};

}  // namespace zimbrel::test
