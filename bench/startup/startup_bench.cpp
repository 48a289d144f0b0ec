// Start-up cost of the daemon: the time from starting the process to its control socket
// accepting a connection, and its resident memory once started. Prints the median of a few
// runs; not a test: nothing here passes or fails.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/support.hpp"

using namespace zimbrel::test;

namespace {

long resident_kib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = argc > 1 ? std::atoi(argv[1]) : 9;
  std::vector<double> ms;
  std::vector<long> rss;
  for (int i = 0; i < runs; ++i) {
    TempHome home;
    std::filesystem::create_directories(home.path() + "/Library/Application Support");
    Env env = base_env(home.path());
    env["ZIMBREL_SIM_SOCKET"] = home.path() + "/desktop.sock";
    auto begin = std::chrono::steady_clock::now();
    auto daemon = Program::start(ZIMBREL_BINARY, env);
    if (!daemon) {
      std::fprintf(stderr, "cannot start: %s\n", daemon.error().c_str());
      return 1;
    }
    if (!wait_for_socket(home.daemon_socket(), 10s)) {
      std::fprintf(stderr, "the socket never accepted\n");
      return 1;
    }
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count());
    Desktop(env["ZIMBREL_SIM_SOCKET"]).ready(5s);  // start-up has reached the run loop
    rss.push_back(resident_kib((*daemon)->pid()));
  }
  std::sort(ms.begin(), ms.end());
  std::sort(rss.begin(), rss.end());
  std::printf("start to socket accepting: median %.2f ms (min %.2f, max %.2f, %d runs)\n", ms[ms.size() / 2],
              ms.front(), ms.back(), runs);
  std::printf("resident memory after start-up: median %ld KiB\n", rss[rss.size() / 2]);
}
