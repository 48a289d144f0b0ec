#pragma once
// The simulated desktop's journal: one line per effect on the machine, numbered from 1.
// Line ends and other control characters inside an entry are written as escapes ("\n", "\t",
// "\xNN") so every entry stays one line.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zimbrel::sim {

struct JournalLine {
  std::uint64_t seq = 0;
  std::string text;
};

class Journal {
 public:
  // Appends one entry and returns its sequence number.
  std::uint64_t add(std::string_view text);
  // Entries with a sequence number above `after`.
  std::vector<JournalLine> since(std::uint64_t after) const;
  // The last sequence number given (0 when empty).
  std::uint64_t last() const;
  // Waits up to `timeout` for an entry above `after` whose text contains `needle`; the first one.
  std::optional<JournalLine> wait_for(std::string_view needle, std::uint64_t after,
                                      std::chrono::milliseconds timeout) const;

 private:
  mutable std::mutex mutex_;  // guards lines_
  mutable std::condition_variable changed_;
  std::vector<JournalLine> lines_;
};

// Escapes control characters of a text for one journal line.
std::string journal_escape(std::string_view text);

}  // namespace zimbrel::sim
