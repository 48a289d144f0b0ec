// A failure that a flood repeats, said on standard error: the first of a run at once, then at
// most a line a second with how many each line stands for, the rest once the flood is over,
// each prefix and error a run of its own.
#include "base/repeated_failure.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "base/log_line.hpp"
#include "support/repeated_lines.hpp"
#include "support/stderr_capture.hpp"

namespace zimbrel::log {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using test::Told;
using test::told;

// Standard error as a pipe that nobody reads, full: a line written to it blocks until `read`.
class BlockedStderr {
 public:
  BlockedStderr() {
    int fds[2];
    if (::pipe(fds) != 0) return;
    read_ = fds[0];
    ::fcntl(fds[1], F_SETFL, O_NONBLOCK);
    while (::write(fds[1], "\n", 1) == 1) {
    }
    ::fcntl(fds[1], F_SETFL, 0);
    saved_ = ::dup(2);
    ::dup2(fds[1], 2);
    ::close(fds[1]);
    ::fcntl(read_, F_SETFL, O_NONBLOCK);
  }
  ~BlockedStderr() {
    ::dup2(saved_, 2);
    ::close(saved_);
    ::close(read_);
  }
  BlockedStderr(const BlockedStderr&) = delete;
  BlockedStderr& operator=(const BlockedStderr&) = delete;

  bool ready() const { return read_ >= 0 && saved_ >= 0; }
  // Reads what the pipe holds now; everything read so far, without the empty lines that filled it.
  const std::string& read() {
    char chunk[4096];
    for (ssize_t n; (n = ::read(read_, chunk, sizeof chunk)) > 0;)
      for (char c : std::string_view(chunk, std::size_t(n)))
        if (c != '\n' || !(text_.empty() || text_.back() == '\n')) text_ += c;
    return text_;
  }

 private:
  int read_ = -1;
  int saved_ = -1;
  std::string text_;
};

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

TEST(RepeatedFailure, AStandardErrorThatBlocksHoldsBackNoCallerAndWhatWaitedIsSaidOnceItIsRead) {
  BlockedStderr err;
  ASSERT_TRUE(err.ready());
  const std::string line = "blocked failed: error.TooManyCommands";
  const std::string warning = "warning: blocked accept failed: error.ProcessFdQuotaExceeded";
  constexpr std::size_t failures = 1000;
  std::atomic<bool> returned{false};
  std::thread caller([&] {
    for (std::size_t i = 0; i < failures; ++i)
      repeated_failure("blocked failed: ", Error::TooManyCommands,
                       std::string("the preface of failure ") + std::to_string(i) + "\n");
    repeated_warning("blocked accept failed: ", Error::ProcessFdQuotaExceeded);
    returned = true;
  });
  // The caller must go on while nothing is read; reading anyway lets a blocked one finish.
  const auto until = Clock::now() + 2s;
  while (!returned && Clock::now() < until) std::this_thread::sleep_for(5ms);
  const bool went_on = returned;
  const auto read_from = Clock::now();
  const auto said = [&] {
    return told(err.read(), line).failures == failures && err.read().find(warning) != std::string::npos;
  };
  while (!said() && Clock::now() < read_from + 10s) std::this_thread::sleep_for(10ms);
  caller.join();
  const std::string text = err.read();
  EXPECT_TRUE(went_on) << "the caller waited on standard error";
  // The first failure's line and its preface (a copy: the caller's text is long gone), then one
  // line with the count of the rest, a second after the first.
  const Told t = told(text, line);
  EXPECT_EQ(t.failures, failures) << text;
  EXPECT_FALSE(t.malformed) << text;
  EXPECT_TRUE(text.starts_with("the preface of failure 0\n" + line + "\n")) << text;
  EXPECT_EQ(t.lines, 2u) << text;
  EXPECT_NE(text.find(line + " (" + std::to_string(failures - 1) + " more since the last line)\n"), std::string::npos)
      << text;
  EXPECT_EQ(text.find("the preface of failure 1\n"), std::string::npos) << text;  // counted, not said
  EXPECT_NE(text.find(warning + "\n"), std::string::npos) << text;
}

}  // namespace
}  // namespace zimbrel::log
