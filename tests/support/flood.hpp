#pragma once
// A flood of requests on the daemon's control socket: several clients at once, each sending
// its requests one after the other as fast as the daemon answers.
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/daemon.hpp"

namespace zimbrel::test {

// Sends `line(i)` for i = 0 .. each - 1 from each of `clients` clients at once; how many
// requests were answered "OK".
inline int flood(const Daemon& d, int clients, int each, const std::function<std::string(int)>& line) {
  std::atomic<int> ok{0};
  std::vector<std::thread> threads;
  for (int c = 0; c < clients; ++c) {
    threads.emplace_back([&] {
      for (int i = 0; i < each; ++i) ok += d.request(line(i)) == "OK\n" ? 1 : 0;
    });
  }
  for (auto& t : threads) t.join();
  return ok.load();
}

}  // namespace zimbrel::test
