// A failure that a flood repeats, said on standard error: the first of a run at once, then at
// most a line a second with how many each line stands for, the rest once the flood is over,
// each prefix and error a run of its own.
#include "base/repeated_failure.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/stderr_capture.hpp"

namespace zimbrel::log {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// What the text says of one line's failures: its lines, and how many failures they stand for
// ("<line>" for one, "<line> (<n> more since the last line)" for n).
struct Told {
  std::size_t lines = 0;
  std::size_t failures = 0;
  bool malformed = false;
  bool first_plain = false;
};
Told told(const std::string& text, const std::string& line) {
  Told out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) {
    if (!l.starts_with(line)) continue;
    const std::string rest = l.substr(line.size());
    std::size_t n = 0;
    char tail[64] = {};
    if (rest.empty()) {
      n = 1;
    } else if (std::sscanf(rest.c_str(), " (%zu more since the last line%63s", &n, tail) != 2 ||
               std::string_view(tail) != ")" || n == 0) {
      out.malformed = true;
    }
    if (out.lines++ == 0) out.first_plain = rest.empty();
    out.failures += n;
  }
  return out;
}

// Waits until the text counts `failures` of `line`.
bool counted(const test::StderrCapture& err, const std::string& line, std::size_t failures) {
  const auto until = Clock::now() + 10s;
  while (told(err.text(), line).failures < failures) {
    if (Clock::now() > until) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

TEST(RepeatedFailure, AFloodFromManyThreadsIsSaidALineASecondAndEveryFailureIsCounted) {
  test::StderrCapture err;
  const std::string flood = "flood failed: error.TooManyCommands";
  const std::string other = "other failed: error.TooManyCommands";
  const std::string nomem = "flood failed: error.OutOfMemory";
  std::atomic<bool> stop{false};
  std::atomic<std::size_t> floods{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([&] {
      while (!stop.load()) {
        repeated_failure("flood failed: ", Error::TooManyCommands);
        floods.fetch_add(1);
      }
    });
  const auto began = Clock::now();
  // Other runs meanwhile, each with its own first line.
  repeated_failure("other failed: ", Error::TooManyCommands);
  repeated_failure("other failed: ", Error::TooManyCommands);
  repeated_failure("flood failed: ", Error::OutOfMemory, "the preface\n");
  std::this_thread::sleep_for(1500ms);
  stop = true;
  for (std::thread& t : threads) t.join();
  const double seconds = std::chrono::duration<double>(Clock::now() - began).count();

  ASSERT_TRUE(counted(err, flood, floods.load())) << err.text().substr(0, 4096);
  ASSERT_TRUE(counted(err, other, 2)) << err.text();
  const std::string text = err.text();
  const Told f = told(text, flood);
  EXPECT_FALSE(f.malformed) << text;
  EXPECT_TRUE(f.first_plain) << text;
  EXPECT_EQ(f.failures, floods.load());
  EXPECT_LE(f.lines, std::size_t(seconds) + 3) << text;  // the first, one a second, the rest
  const Told o = told(text, other);
  EXPECT_EQ(o.lines, 2u) << text;
  EXPECT_TRUE(o.first_plain) << text;
  EXPECT_NE(text.find("the preface\n" + nomem + "\n"), std::string::npos) << text;
  EXPECT_EQ(told(text, nomem).lines, 1u);

  // Once a second has passed since its last line, the next failure begins a run of its own.
  std::this_thread::sleep_for(repeat_spacing + 100ms);
  repeated_failure("other failed: ", Error::TooManyCommands);
  ASSERT_TRUE(counted(err, other, 3)) << err.text();
  EXPECT_TRUE(err.text().ends_with(other + "\n")) << err.text();
}

}  // namespace
}  // namespace zimbrel::log
