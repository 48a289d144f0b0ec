/*
 * Sets up and watches end-to-end test runs: a temporary home under /tmp, environments for child
 * processes, a forked child whose standard error flows through a non-blocking pipe into a string,
 * readers of /proc for threads, memory, processor time and quiet, and a line client of the
 * simulated desktop's socket. Every read of a Program's standard error goes through drain, which
 * appends what the pipe holds to err_ and drops the reading end at end of file; stderr_text,
 * read_stderr, wait_stderr and wait_exit are built on it. Once wait_exit has recorded a status,
 * the destructor and signal no longer touch the process group. The /proc readers share proc_text,
 * which gives empty text once the process is gone, so callers see -1 or 0 rather than an
 * exception.
 */
#include "support/support.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "base/unique_fd.hpp"
#include "base/unix_socket.hpp"
#include "sim/client.hpp"

// Declared here for base_env's walk over this process's own variables.
extern char** environ;

namespace zimbrel::test {

namespace fs = std::filesystem;
using clock = std::chrono::steady_clock;

TempHome::TempHome() {
  // mkdtemp replaces the six X's in place; when it fails, path_ stays empty, and the destructor
  // then removes nothing.
  char tmpl[] = "/tmp/zt.XXXXXX";
  if (char* p = ::mkdtemp(tmpl)) path_ = p;
}

TempHome::~TempHome() {
  std::error_code ec;
  // The error_code form, so that a failed removal cannot throw out of a destructor.
  if (!path_.empty()) fs::remove_all(path_, ec);
}

std::string TempHome::support_dir() const { return path_ + "/Library/Application Support/zimbrel"; }

void TempHome::make_support_dir() const {
  std::error_code ec;
  // create_directories reports no error when the folder already exists, so calling this twice is
  // harmless.
  fs::create_directories(support_dir(), ec);
}

std::string TempHome::daemon_socket() const { return support_dir() + "/zimbrel.sock"; }
std::string TempHome::desktop_socket() const { return support_dir() + "/desktop.sock"; }

std::string TempHome::write_file(std::string_view relative, std::string_view content) const {
  fs::path p = fs::path(path_) / relative;
  std::error_code ec;
  fs::create_directories(p.parent_path(), ec);
  // trunc makes a second write to the same path replace the content; binary writes the bytes
  // exactly as given.
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  return p.string();
}

Env base_env(const std::string& home) {
  Env env;
  env["HOME"] = home;
  const char* path = std::getenv("PATH");
  // Falls back to a minimal search path when this process has no PATH.
  env["PATH"] = path ? path : "/usr/bin:/bin";
  for (char** e = environ; *e != nullptr; ++e) {
    std::string_view kv(*e);
    // Only the sanitizer option variables are copied, split at the first '=':
    // "ASAN_OPTIONS=detect_leaks=0" gives the key ASAN_OPTIONS and the value detect_leaks=0.
    for (std::string_view prefix : {"ASAN_", "UBSAN_", "TSAN_", "LSAN_"}) {
      if (kv.starts_with(prefix)) {
        auto eq = kv.find('=');
        if (eq != std::string_view::npos) env[std::string(kv.substr(0, eq))] = std::string(kv.substr(eq + 1));
      }
    }
  }
  return env;
}

Env daemon_env(const TempHome& home) {
  Env env = base_env(home.path());
  env["NO_COLOR"] = "1";
  // Directly under the home folder, not in the support folder.
  env["ZIMBREL_SIM_SOCKET"] = home.path() + "/desktop.sock";
  return env;
}

std::expected<std::unique_ptr<Program>, std::string> Program::start(const std::string& path, const Env& env,
                                                                    const std::vector<std::string>& args,
                                                                    const std::string& stdout_path,
                                                                    bool nonblocking_stderr) {
  int fds[2];
  // Close-on-exec on both ends; dup2 in the child clears it on descriptor 2 only, so the program
  // keeps its standard error while the original pipe descriptors close at exec.
  if (::pipe2(fds, O_CLOEXEC) != 0) return std::unexpected(std::string("pipe: ") + std::strerror(errno));
  // All the strings are built before fork, so the child allocates nothing between fork and execve.
  std::vector<std::string> env_strings;
  for (auto& [k, v] : env) env_strings.push_back(k + "=" + v);
  std::vector<char*> envp;
  for (auto& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);
  // argv[0] is the path itself.
  std::vector<std::string> argv_strings{path};
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& s : argv_strings) argv.push_back(s.data());
  argv.push_back(nullptr);

  pid_t pid = ::fork();
  if (pid < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return std::unexpected(std::string("fork: ") + std::strerror(errno));
  }
  if (pid == 0) {
    ::setpgid(0, 0);
    // Standard input reads end of file at once.
    int devnull = ::open("/dev/null", O_RDONLY);
    if (devnull >= 0) ::dup2(devnull, 0);
    if (!stdout_path.empty()) {
      const int out = ::open(stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (out >= 0) ::dup2(out, 1);
    }
    ::dup2(fds[1], 2);
    // The flag belongs to the writing end's open file description, which the child and what it
    // starts keep once the parent closes fds[1].
    if (nonblocking_stderr) ::fcntl(2, F_SETFL, O_NONBLOCK);
    ::execve(path.c_str(), argv.data(), envp.data());
    // Reached only when execve fails; status 127 tells that apart, and sizeof msg - 1 leaves out
    // the terminating NUL.
    const char msg[] = "exec failed\n";
    (void)!::write(2, msg, sizeof msg - 1);
    ::_exit(127);
  }
  ::setpgid(pid, pid);
  ::close(fds[1]);
  ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
  // The constructor is private, so std::make_unique cannot reach it.
  std::unique_ptr<Program> p(new Program());
  p->pid_ = pid;
  p->err_fd_.reset(fds[0]);
  return p;
}

Program::~Program() {
  // Only a child whose status was never collected is killed, and then reaped so that no zombie
  // stays.
  if (pid_ > 0 && !status_) {
    ::kill(-pid_, SIGKILL);
    int st;
    ::waitpid(pid_, &st, 0);
  }
}

// Waits up to timeout_ms for something to read, then reads until the pipe is empty (EAGAIN), at
// end of file (the reading end is dropped), or at_most bytes: with 6000, one read of 4096 and then
// one of at most 1904.
void Program::drain(int timeout_ms, std::size_t at_most) {
  if (!err_fd_) return;
  pollfd p{err_fd_.get(), POLLIN, 0};
  if (::poll(&p, 1, timeout_ms) <= 0) return;
  char buf[4096];
  while (at_most > 0) {
    ssize_t n = ::read(err_fd_.get(), buf, std::min(sizeof buf, at_most));
    if (n > 0) {
      err_.append(buf, static_cast<std::size_t>(n));
      at_most -= static_cast<std::size_t>(n);
      continue;
    }
    if (n == 0) err_fd_.reset();
    break;
  }
}

std::string Program::stderr_text() {
  // A zero timeout polls without waiting.
  drain(0);
  return err_;
}

void Program::read_stderr(std::size_t bytes, std::chrono::milliseconds bound) { drain(int(bound.count()), bytes); }

// Each round first checks what has already arrived; it gives up once the pipe is at end of file or
// the deadline has passed, otherwise it waits up to 10 ms for more.
bool Program::wait_stderr(std::string_view text, std::chrono::milliseconds bound) {
  auto deadline = clock::now() + bound;
  for (;;) {
    drain(0);
    if (err_.find(text) != std::string::npos) return true;
    if (!err_fd_ || clock::now() >= deadline) return false;
    drain(10);
  }
}

// Reading standard error while waiting keeps a chatty child from blocking on a full pipe.
std::optional<int> Program::wait_exit(std::chrono::milliseconds bound, bool read_stderr) {
  auto deadline = clock::now() + bound;
  while (!status_) {
    int st = 0;
    pid_t r = ::waitpid(pid_, &st, WNOHANG);
    if (r == pid_) {
      // Exit code, or 128 plus the signal: a child ended by SIGKILL (9) gives 137.
      status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
      break;
    }
    if (clock::now() >= deadline) return std::nullopt;
    if (read_stderr) {
      drain(10);
    } else {
      std::this_thread::sleep_for(10ms);
    }
  }
  if (!read_stderr) return status_;
  // Collect what is left (descendants that kept the pipe open are not waited for).
  for (int i = 0; i < 50 && err_fd_; ++i) drain(10);
  return status_;
}

// Both ends share one pipe buffer, so the reading end answers for the writing one.
long Program::stderr_capacity() const { return err_fd_ ? ::fcntl(err_fd_.get(), F_GETPIPE_SZ) : -1; }

bool Program::fill_stderr() {
  if (!err_fd_) return false;
  // A writing end of the same pipe, opened through the reading one.
  const std::string self = "/proc/self/fd/" + std::to_string(err_fd_.get());
  // Non-blocking, so a write into a full pipe fails with EAGAIN rather than waiting.
  const int fd = ::open(self.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  // Whole pages while they fit, then single bytes into the room the last one leaves.
  const std::string page(4096, '.');
  // A page write is all or nothing here, so this loop stops as soon as less than a page is free.
  while (::write(fd, page.data(), page.size()) > 0) {
  }
  while (::write(fd, ".", 1) == 1) {
  }
  // Full only when the last write failed because there was no room.
  const bool full = errno == EAGAIN;
  ::close(fd);
  return full;
}

void Program::signal(int sig) {
  // The negative pid addresses the whole process group.
  if (pid_ > 0 && !status_) ::kill(-pid_, sig);
}

std::expected<std::string, std::string> send_line(const std::string& socket_path, std::string_view line,
                                                  std::chrono::milliseconds bound) {
  auto reply = sim::send_line(socket_path, line, bound);
  if (!reply) return std::unexpected(reply.error().why);
  return *reply;
}

// Entry 0 with filler 2 reads {"name":"Binding 0 nn","command":{"config":"Reload"}}; commas go
// between entries, none before the first.
std::string long_named_bindings(std::size_t filler) {
  std::string out = "[";
  for (int i = 0; i < 3000; ++i) {
    if (i > 0) out += ",";
    out += R"({"name":"Binding )" + std::to_string(i) + " " + std::string(filler, 'n') +
           R"(","command":{"config":"Reload"}})";
  }
  return out + "]";
}

namespace {

// The number in the line "<field>: <number> ..." of /proc/<pid>/status; -1 when there is none.
long status_number(pid_t pid, std::string_view field) {
  // The field must be followed at once by ':'; std::stol skips the tab and stops at " kB", so
  // "VmRSS:\t2048 kB" gives 2048, and an empty text gives -1.
  std::istringstream in(proc_text("/proc/" + std::to_string(pid) + "/status"));
  for (std::string line; std::getline(in, line);)
    if (line.starts_with(field) && line.size() > field.size() && line[field.size()] == ':')
      return std::stol(line.substr(field.size() + 1));
  return -1;
}

// 2048 KiB gives 2.0; a negative count stays -1.
double kib_to_mib(long kib) { return kib < 0 ? -1 : static_cast<double>(kib) / 1024; }

// The state letter of a thread ("R" running or runnable, "S" asleep, "D" waiting on a device,
// ...) from its /proc stat file; 0 when the thread is gone.
char thread_state(const fs::path& stat) {
  const std::string text = proc_text(stat);
  // In "12 (a) b) S 1 ...", the last ')' comes after b, and two places further on is 'S'.
  const auto name_end = text.rfind(')');  // the command's name may hold anything
  return name_end != std::string::npos && name_end + 2 < text.size() ? text[name_end + 2] : 0;
}

// Whether no thread of the process is running, runnable or waiting on a device now.
bool all_asleep(pid_t pid) {
  std::error_code ec;
  for (const fs::directory_entry& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    const char state = thread_state(task.path() / "stat");
    // A thread that has already gone (0) counts as asleep; any other letter, such as R or D, ends
    // the walk.
    if (state != 0 && state != 'S' && state != 'Z' && state != 'X') return false;  // a thread ending does no work
  }
  // A process whose task folder cannot be opened, as once it is gone, is never reported asleep.
  return !ec;
}

}  // namespace

std::string proc_text(const std::string& path) {
  base::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  std::string text;
  char chunk[4096];
  // When the open fails, the loop never reads; reads interrupted by EINTR are retried, and any
  // other error discards what has been read so far.
  for (ssize_t n = 0; fd && (n = ::read(fd.get(), chunk, sizeof chunk)) != 0;) {
    if (n > 0) {
      text.append(chunk, std::size_t(n));
    } else if (errno != EINTR) {
      return {};
    }
  }
  return text;
}

long thread_count(pid_t pid) { return status_number(pid, "Threads"); }

long settled_thread_count(pid_t pid) {
  long seen = thread_count(pid);
  // Ten looks in a row, 50 ms apart, must all match the last count; a change sets still to -1,
  // which the increment turns into 0, so the count starts over.
  for (int still = 0; still < 10; ++still) {
    std::this_thread::sleep_for(50ms);
    if (const long now = thread_count(pid); now != seen) {
      seen = now;
      still = -1;
    }
  }
  return seen;
}

double resident_mib(pid_t pid) { return kib_to_mib(status_number(pid, "VmRSS")); }

double peak_resident_mib(pid_t pid) { return kib_to_mib(status_number(pid, "VmHWM")); }

bool reset_peak(pid_t pid) {
  // Writing "5" to clear_refs sets the peak resident size (VmHWM) back to the current one.
  std::ofstream out("/proc/" + std::to_string(pid) + "/clear_refs");
  out << "5\n";
  // Flushing now lets a failed write show in the stream's state before it is returned.
  out.flush();
  return static_cast<bool>(out);
}

std::optional<std::chrono::steady_clock::time_point> settled(pid_t pid, std::chrono::milliseconds spell,
                                                             std::chrono::milliseconds bound) {
  const auto deadline = clock::now() + bound;
  std::optional<clock::time_point> since;
  // since marks the first quiet look of the current run, and any busy look clears it: with a spell
  // of 100 ms and quiet from t0 on, the look at t0 + 100 ms or later returns t0.
  for (auto now = clock::now(); now < deadline; now = clock::now()) {
    if (!all_asleep(pid)) {
      since.reset();
    } else if (!since) {
      since = now;
    } else if (now - *since >= spell) {
      return since;
    }
    std::this_thread::sleep_for(2ms);
  }
  return std::nullopt;
}

long cpu_ticks(pid_t pid) {
  const std::string text = proc_text("/proc/" + std::to_string(pid) + "/stat");
  const auto name_end = text.rfind(')');
  if (name_end == std::string::npos) return -1;
  std::istringstream fields(text.substr(name_end + 2));  // after the command's name
  std::vector<std::string> f{std::istream_iterator<std::string>(fields), {}};
  // The fields after ") " begin at the state (field 3 of the stat file), so utime and stime
  // (fields 14 and 15) are at indexes 11 and 12.
  return f.size() > 12 ? std::stol(f[11]) + std::stol(f[12]) : -1;  // utime and stime
}

bool wait_for_socket(const std::string& socket_path, std::chrono::milliseconds bound) {
  // A path that cannot form a socket address fails at once rather than being retried until the
  // bound.
  if (!base::unix_socket::address(socket_path)) return false;
  auto deadline = clock::now() + bound;
  while (clock::now() < deadline) {
    if (auto fd = base::unix_socket::connect(socket_path)) {
      ::close(*fd);
      return true;
    }
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

bool Desktop::ready(std::chrono::milliseconds bound) {
  auto deadline = clock::now() + bound;
  while (clock::now() < deadline) {
    // Each try has a bound of its own of 500 ms, so a desktop that does not answer costs at most
    // that much per try.
    if (request("clock", 500ms).starts_with("OK")) return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

std::string Desktop::request(std::string_view line, std::chrono::milliseconds bound) {
  auto r = sim::send_line(path_, line, bound);
  // Every failure becomes an empty string, which no "OK" check matches.
  return r ? *r : std::string();
}

bool Desktop::ok(std::string_view line) { return request(line).starts_with("OK"); }

std::vector<std::string> Desktop::events(std::uint64_t since) {
  // since 0 asks for the whole journal.
  std::string reply = request(since == 0 ? std::string("events") : "events since " + std::to_string(since));
  std::vector<std::string> out;
  if (!reply.starts_with("OK\n")) return out;
  // Starts just past "OK\n": "OK\n1 a\n2 b\n" gives "1 a" and "2 b", and the final newline adds no
  // empty line.
  std::size_t i = 3;
  while (i < reply.size()) {
    std::size_t nl = reply.find('\n', i);
    if (nl == std::string::npos) nl = reply.size();
    out.push_back(reply.substr(i, nl - i));
    i = nl + 1;
  }
  return out;
}

std::uint64_t Desktop::last_seq() {
  auto all = events();
  if (all.empty()) return 0;
  // strtoull stops at the space, so "7 key a" gives 7.
  return std::strtoull(all.back().c_str(), nullptr, 10);
}

std::optional<std::string> Desktop::wait(std::string_view text, std::chrono::milliseconds bound, std::uint64_t since) {
  std::string line = "wait ";
  if (since != 0) line += "since " + std::to_string(since) + " ";
  // With since 4, the text x and 2 s, this is "wait since 4 x 2000".
  line += std::string(text) + " " + std::to_string(bound.count());
  // The socket's bound is 5 s longer, so the desktop's own wait ends first and its answer still
  // arrives.
  std::string reply = request(line, bound + 5s);
  if (!reply.starts_with("OK ")) return std::nullopt;
  std::string out = reply.substr(3);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

}  // namespace zimbrel::test
