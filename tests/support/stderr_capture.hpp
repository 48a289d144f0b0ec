#pragma once
// Redirects standard error (the descriptor) into a temporary file for one test; the text so far
// can be read at any time, and waited for with a bound.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>
#include <thread>

#include "base/unique_fd.hpp"

namespace zimbrel::test {

class StderrCapture {
 public:
  StderrCapture() {
    std::fflush(stderr);
    saved_.reset(::dup(2));
    file_ = std::tmpfile();
    ::dup2(::fileno(file_), 2);
  }
  ~StderrCapture() {
    std::fflush(stderr);
    ::dup2(saved_.get(), 2);
    std::fclose(file_);
  }
  StderrCapture(const StderrCapture&) = delete;
  StderrCapture& operator=(const StderrCapture&) = delete;

  std::string text() const {
    std::string out;
    char buf[4096];
    off_t at = 0;
    for (;;) {
      ssize_t n = ::pread(::fileno(file_), buf, sizeof buf, at);
      if (n <= 0) break;
      out.append(buf, static_cast<std::size_t>(n));
      at += n;
    }
    return out;
  }

  // Waits up to `bound` for `needle` to appear; returns whether it did.
  bool wait_for(std::string_view needle, std::chrono::milliseconds bound = std::chrono::milliseconds(3000)) const {
    const auto until = std::chrono::steady_clock::now() + bound;
    while (text().find(needle) == std::string::npos) {
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }

 private:
  base::UniqueFd saved_;
  std::FILE* file_ = nullptr;
};

}  // namespace zimbrel::test
