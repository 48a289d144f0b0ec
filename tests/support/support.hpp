#pragma once
// Support for end-to-end tests: a short temporary HOME, a child program with a chosen
// environment and captured standard error, one-line socket requests with a bound, and a
// client of the simulated desktop's control socket. Every wait here has a bound.
//
//   zimbrel::test::TempHome home;                        // /tmp/zt.XXXXXX, removed at the end
//   auto env = zimbrel::test::base_env(home.path());      // HOME, PATH, sanitizer options
//   env["ZIMBREL_SIM_SOCKET"] = home.path() + "/desktop.sock";
//   auto daemon = zimbrel::test::Program::start(ZIMBREL_BINARY, env);   // path from CMake
//   zimbrel::test::Desktop desktop(env["ZIMBREL_SIM_SOCKET"]);
//   ASSERT_TRUE(desktop.ready(5s));
//   desktop.request("key a cmd");
//   auto line = desktop.wait("menu.press com.avid.ProTools File>Save Session", 2s);
//   auto reply = zimbrel::test::send_line(home.daemon_socket(), "LIST", 2s);
//   auto status = daemon->wait_exit(5s);  daemon->stderr_text();
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/unique_fd.hpp"

namespace zimbrel::test {

using namespace std::chrono_literals;

// A fresh folder under /tmp with a short name (socket paths are limited to 104 bytes);
// removed with everything in it when the object goes.
class TempHome {
 public:
  TempHome();
  ~TempHome();
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;
  const std::string& path() const { return path_; }
  // "<home>/Library/Application Support/zimbrel" (not created).
  std::string support_dir() const;
  // Creates the support folder (and its parents).
  void make_support_dir() const;
  // The daemon's socket and the desktop's default socket in the support folder.
  std::string daemon_socket() const;
  std::string desktop_socket() const;
  // Writes a file under the home folder (parents created); returns its path.
  std::string write_file(std::string_view relative, std::string_view content) const;

 private:
  std::string path_;
};

using Env = std::map<std::string, std::string>;

// HOME set to `home`, PATH, and the sanitizer options variables of this process.
Env base_env(const std::string& home);

// The environment the suites and the benches start the daemon in: `base_env`'s, NO_COLOR, and
// the simulated desktop's socket in the home folder (so that it does not depend on the support
// folder).
Env daemon_env(const TempHome& home);

// A child process. Standard input is /dev/null, standard output is inherited (or written to
// the file `stdout_path` when one is given), standard error is captured (through a pipe whose
// end is non-blocking in the child with `nonblocking_stderr`, as a parent that shares its own
// pipe so leaves it). The child leads its own process group; whatever is left of it is killed
// when the object goes.
class Program {
 public:
  static std::expected<std::unique_ptr<Program>, std::string> start(const std::string& path, const Env& env,
                                                                    const std::vector<std::string>& args = {},
                                                                    const std::string& stdout_path = {},
                                                                    bool nonblocking_stderr = false);
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  pid_t pid() const { return pid_; }
  // Everything written to standard error so far.
  std::string stderr_text();
  // Reads at most `bytes` more of standard error, waiting up to `bound` for some: a reader slower
  // than the child.
  void read_stderr(std::size_t bytes, std::chrono::milliseconds bound);
  // Waits until standard error contains `text`; false at the bound (or when the child ended
  // without writing it).
  bool wait_stderr(std::string_view text, std::chrono::milliseconds bound);
  // Waits for the child to end: its exit status, or 128 + the signal that ended it; empty at
  // the bound. Standard error is read meanwhile, unless `read_stderr` is false (a test of a
  // child whose standard error nobody reads).
  std::optional<int> wait_exit(std::chrono::milliseconds bound, bool read_stderr = true);
  // The bytes the child's standard error (a pipe) holds before a write to it blocks; -1 when it
  // cannot be read.
  long stderr_capacity() const;
  // Fills the child's standard error (a pipe) to its last byte, so that any write to it waits
  // until it is read; false when it cannot.
  bool fill_stderr();
  // Sends a signal to the child's process group.
  void signal(int sig);

 private:
  Program() = default;
  void drain(int timeout_ms, std::size_t at_most = std::size_t(-1));
  pid_t pid_ = -1;
  base::UniqueFd err_fd_;
  std::string err_;
  std::optional<int> status_;
};

// A config.json of 3,000 bindings named "Binding <n> " and `filler` letters: with the 320 the
// suites use, its "LIST" is about a megabyte, far more than a connection's buffer holds, and each
// copy of its rows is a large block; with 1,000, about 3 MB.
std::string long_named_bindings(std::size_t filler = 320);

// The text of a file of /proc (a process's or a thread's); empty once that process or thread is
// gone. Read without a stream: one that ends between the open and the read fails the read
// (ESRCH), which a stream throws.
std::string proc_text(const std::string& path);

// The number of threads the process has now, as the system counts them; -1 when it cannot be read.
long thread_count(pid_t pid);
// The number of threads of the process once it has held still for half a second.
long settled_thread_count(pid_t pid);

// The process's resident memory, as the system counts it (VmRSS), in MiB; -1 when it cannot be
// read. The one reader of it for the suites and the benches, of this process too (`::getpid()`).
double resident_mib(pid_t pid);
// The highest the process's resident memory has been (VmHWM), in MiB: since it started, or since
// the peak was last set back (`reset_peak`); -1 when it cannot be read.
double peak_resident_mib(pid_t pid);

// Starts the peak anew from the resident memory now (clear_refs); false when it cannot.
bool reset_peak(pid_t pid);

// Waits until no thread of the process has been running, runnable or waiting on a device at
// any look (one every 2 ms) for `spell`: the moment that quiet spell began, or nothing at the
// bound. Work begun before the call that never sleeps while under way (reading and parsing a
// file, or handing over to a thread that goes on at once) has ended by then.
std::optional<std::chrono::steady_clock::time_point> settled(pid_t pid, std::chrono::milliseconds spell,
                                                             std::chrono::milliseconds bound);

// Processor time the process has used so far (user and system), in clock ticks; -1 when it
// cannot be read.
long cpu_ticks(pid_t pid);

// Connects to a Unix socket, sends one line and reads the whole reply within the bound.
std::expected<std::string, std::string> send_line(const std::string& socket_path, std::string_view line,
                                                  std::chrono::milliseconds bound);

// Asks `done` every `step` until it says true or the bound passes; its last answer.
template <class F>
bool eventually(F done, std::chrono::milliseconds bound = 2s, std::chrono::milliseconds step = 2ms) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (std::chrono::steady_clock::now() < deadline) {
    if (done()) return true;
    std::this_thread::sleep_for(step);
  }
  return done();
}

// Waits until a Unix socket accepts connections.
bool wait_for_socket(const std::string& socket_path, std::chrono::milliseconds bound);

// A client of the simulated desktop's control socket (its requests: src/sim/requests.hpp).
class Desktop {
 public:
  explicit Desktop(std::string socket_path) : path_(std::move(socket_path)) {}
  const std::string& path() const { return path_; }
  // Waits until the desktop answers.
  bool ready(std::chrono::milliseconds bound);
  // The whole reply to one request; "" when the desktop cannot be reached.
  std::string request(std::string_view line, std::chrono::milliseconds bound = 10s);
  // Whether the reply starts with "OK".
  bool ok(std::string_view line);
  // Journal lines ("<n> <text>") after `since`.
  std::vector<std::string> events(std::uint64_t since = 0);
  // The last journal sequence number.
  std::uint64_t last_seq();
  // The first journal line after `since` containing `text` ("<n> <text>"), waiting up to the bound.
  std::optional<std::string> wait(std::string_view text, std::chrono::milliseconds bound, std::uint64_t since = 0);

 private:
  std::string path_;
};

}  // namespace zimbrel::test
