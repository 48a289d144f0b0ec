#pragma once
// The simulated desktop's journal: one line per effect on the machine, numbered from 1.
// Line ends and other control characters inside an entry are written as escapes ("\n", "\t",
// "\xNN") so every entry stays one line.
//
// Only the newest `kept_lines` entries are kept: a machine that runs for hours would otherwise
// grow by every key its user presses, and the memory of the process it runs in would not be
// the daemon's own. The numbers go on counting past the ones let go; what reads the journal
// (`since`, `wait_for`) sees the kept entries only.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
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
  // How many of the newest entries the machine's journal keeps: about 400 KB of text, and far
  // more than a test or a person reads back.
  static constexpr std::size_t kept_lines = 4096;

  // Appends one entry and returns its sequence number; the oldest entry goes when the journal
  // holds more than it keeps.
  std::uint64_t add(std::string_view text);
  // The kept entries with a sequence number above `after`.
  std::vector<JournalLine> since(std::uint64_t after) const;
  // The last sequence number given (0 when none was).
  std::uint64_t last() const;
  // Waits up to `timeout` for an entry above `after` whose text contains `needle`; the first one
  // still kept.
  std::optional<JournalLine> wait_for(std::string_view needle, std::uint64_t after,
                                      std::chrono::milliseconds timeout) const;

 private:
  // The first kept entry with a sequence number above `after` (an index into lines_).
  std::size_t first_above(std::uint64_t after) const;

  mutable std::mutex mutex_;  // guards lines_ and last_
  mutable std::condition_variable changed_;
  std::deque<JournalLine> lines_;  // the kept entries, oldest first
  std::uint64_t last_ = 0;
};

// Escapes control characters of a text for one journal line.
std::string journal_escape(std::string_view text);

}  // namespace zimbrel::sim
