/*
 * Keeps a bounded, numbered log under one mutex. add gives the next number, drops the oldest entry
 * past kept_lines, and wakes any waiters. since and wait_for turn a number into a position through
 * first_above, which relies on the kept entries carrying consecutive numbers. wait_for sleeps on
 * the condition variable that add signals.
 */
#include "sim/journal.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace zimbrel::sim {

std::string journal_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // Bytes are read unsigned, so UTF-8 bytes above 0x7f pass through unchanged. Only C0 controls
  // and DEL become \xNN, e.g. byte 0x1b becomes "\x1b". The backslash is doubled so that escapes
  // stay unambiguous.
  for (unsigned char c : text) {
    if (c == '\n')
      out += "\\n";
    else if (c == '\t')
      out += "\\t";
    else if (c == '\r')
      out += "\\r";
    else if (c == '\\')
      out += "\\\\";
    else if (c < 0x20 || c == 0x7f)
      out += fmt::format("\\x{:02x}", c);
    else
      out += static_cast<char>(c);
  }
  return out;
}

std::uint64_t Journal::add(std::string_view text) {
  std::uint64_t seq;
  {
    std::lock_guard lock(mutex_);
    // Numbers start at 1 because last_ starts at 0.
    seq = ++last_;
    lines_.push_back({seq, std::string(text)});
    if (lines_.size() > kept_lines) lines_.pop_front();
  }
  changed_.notify_all();
  return seq;
}

// Caller holds mutex_. Because the numbers are consecutive, the position is arithmetic. With
// entries 5..8 kept, after=6 gives 6-5+1=2, the index of entry 7. Any after below 5 gives 0 (all
// entries), and 8 or more clamps to the size (none).
std::size_t Journal::first_above(std::uint64_t after) const {
  if (lines_.empty() || after < lines_.front().seq) return 0;
  return static_cast<std::size_t>(std::min<std::uint64_t>(after - lines_.front().seq + 1, lines_.size()));
}

std::vector<JournalLine> Journal::since(std::uint64_t after) const {
  std::lock_guard lock(mutex_);
  return {lines_.begin() + static_cast<std::ptrdiff_t>(first_above(after)), lines_.end()};
}

std::uint64_t Journal::last() const {
  std::lock_guard lock(mutex_);
  return last_;
}

std::optional<JournalLine> Journal::wait_for(std::string_view needle, std::uint64_t after,
                                             std::chrono::milliseconds timeout) const {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::unique_lock lock(mutex_);
  // Each entry is looked at once: `after` moves past the ones seen, and those let go while this
  // waited are not looked for.
  auto look = [&]() -> std::optional<JournalLine> {
    for (std::size_t i = first_above(after); i < lines_.size(); ++i) {
      if (lines_[i].text.find(needle) != std::string::npos) return lines_[i];
    }
    // Marking everything present as seen means a wakeup scans only entries added since.
    after = last_;
    return std::nullopt;
  };
  for (;;) {
    if (auto found = look()) return found;
    // One last look after the deadline catches an entry added just before it. A wakeup that finds
    // nothing loops back to wait.
    if (changed_.wait_until(lock, deadline) == std::cv_status::timeout) return look();
  }
}

}  // namespace zimbrel::sim
