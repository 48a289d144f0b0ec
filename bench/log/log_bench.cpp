// What a log line costs the thread that writes it (the MIDI thread's line for each message, the
// key path's binding name): queued for the log's own thread, as the daemon does, beside written
// at once by the caller, the floor. Each case runs in a process of its own (a process queues its
// lines for good once it starts to), one after the other in alternating rounds, with standard
// error going to /dev/null or to a pipe that a reader empties as fast as it can. Per line, in
// nanoseconds, for lines one at a time (a key press's name, a message now and then), in bursts of
// 100 (a controller's fader) and of 1,000 (a flood, which the log's thread takes at once and
// writes a pipe's worth at a time): the caller's time, the median of the bursts; the process's
// processor time, the log's thread included, over the whole run; and, for the bursts, the wall
// time until every line was written. Not a test: nothing here passes or fails.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "base/log.hpp"
#include "base/log_writer.hpp"
#include "common/rounds.hpp"

extern char** environ;

using namespace zimbrel;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int lines = 20'000;

double cpu_seconds() {
  rusage use{};
  ::getrusage(RUSAGE_SELF, &use);
  return double(use.ru_utime.tv_sec + use.ru_stime.tv_sec) + double(use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
}

// In the case's own process: the lines in bursts of `burst`, each burst written before the next
// begins; prints the three figures per line (the wall time counts the pauses between single
// lines too).
int run_case(bool queued, int burst) {
  if (queued) log::queue_lines();
  const std::string_view source = "Pad";
  std::vector<double> caller;
  const double cpu_before = cpu_seconds();
  const auto began = Clock::now();
  for (int b = 0; b < lines / burst; ++b) {
    const auto start = Clock::now();
    for (int i = 0; i < burst; ++i)
      log::print("MIDI [{}] {} ch:{} note:{} velocity:{}\n", source, "CC", 0, i % 128, b % 128);
    caller.push_back(std::chrono::duration<double, std::nano>(Clock::now() - start).count() / burst);
    // A line comes long after the one before, which the log's thread has written and gone back
    // to wait (its processor time, not this pause, is what counts); a burst waits until written.
    if (burst == 1) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    } else if (queued) {
      (void)log::finish(std::chrono::seconds(10));
    }
  }
  const double wall = std::chrono::duration<double, std::nano>(Clock::now() - began).count();
  const double cpu = (cpu_seconds() - cpu_before) * 1e9;
  std::printf("%f %f %f\n", bench::median(caller), cpu / lines, wall / lines);
  return 0;
}

struct Figures {
  double caller = 0, cpu = 0, wall = 0;
};

// Runs one case in a process of its own, its standard error going to /dev/null or to a pipe that
// a thread here empties.
Figures spawn_case(const char* self, bool queued, int burst, bool pipe) {
  int out[2], err[2] = {-1, -1};
  if (::pipe(out) != 0) std::exit(1);
  if (pipe && ::pipe(err) != 0) std::exit(1);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  if (pipe) {
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  }
  const std::string burst_text = std::to_string(burst);
  const std::array<const char*, 5> argv{self, "--case", queued ? "queued" : "direct", burst_text.c_str(), nullptr};
  pid_t child = -1;
  if (::posix_spawn(&child, self, &actions, nullptr, const_cast<char* const*>(argv.data()), environ) != 0) std::exit(1);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  std::thread reader;
  if (pipe) {
    ::close(err[1]);
    reader = std::thread([fd = err[0]] {
      char chunk[65536];
      while (::read(fd, chunk, sizeof chunk) > 0) {
      }
      ::close(fd);
    });
  }
  std::string text;
  char chunk[256];
  for (ssize_t n; (n = ::read(out[0], chunk, sizeof chunk)) > 0;) text.append(chunk, std::size_t(n));
  ::close(out[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (reader.joinable()) reader.join();
  Figures f;
  if (std::sscanf(text.c_str(), "%lf %lf %lf", &f.caller, &f.cpu, &f.wall) != 3) std::exit(1);
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 3 && std::string_view(argv[1]) == "--case")
    return run_case(std::string_view(argv[2]) == "queued", std::max(1, std::atoi(argv[3])));
  const int rounds = bench::rounds_argument(argc, argv, 9);
  char self[4096];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return 1;
  self[n] = '\0';

  std::printf("log line: %d MIDI lines per case, %d rounds; ns per line\n", lines, rounds);
  for (const auto& [burst, pipe] : {std::pair{1, false}, std::pair{1, true}, std::pair{100, false},
                                    std::pair{100, true}, std::pair{1000, false}, std::pair{1000, true}}) {
    std::vector<Figures> direct, queued;
    bench::Rounds r;
    for (const bool q : {false, true}) {
      r.add(std::string(q ? "queued" : "direct"), [&, q] {
        const Figures f = spawn_case(self, q, burst, pipe);
        (q ? queued : direct).push_back(f);
        return f.caller;
      });
    }
    r.run(rounds);
    const auto med = [](const std::vector<Figures>& v, double Figures::*field) {
      std::vector<double> values;
      for (const Figures& f : v) values.push_back(f.*field);
      return bench::median(values);
    };
    const std::string lines_come = burst == 1 ? "one line at a time" : "bursts of " + std::to_string(burst) + " lines";
    std::printf("%s, standard error to %s\n", lines_come.c_str(), pipe ? "a pipe read at once" : "/dev/null");
    std::printf("  %-22s %10s %10s %8s\n", "", "direct", "queued", "ratio");
    for (const auto& [name, field] : {std::pair{"caller", &Figures::caller}, std::pair{"process cpu", &Figures::cpu},
                                      std::pair{"wall until written", &Figures::wall}}) {
      if (burst == 1 && field == &Figures::wall) continue;  // the pauses between lines
      const double d = med(direct, field), q = med(queued, field);
      std::printf("  %-22s %10.1f %10.1f %8.2f\n", name, d, q, q / d);
    }
    std::printf("  goal: the caller's time queued / direct <= 1: %.2f (median of the rounds' ratios)\n",
                r.median_ratio("queued", "direct"));
  }
  return 0;
}
