#include "sim/journal.hpp"

#include <fmt/format.h>

namespace zimbrel::sim {

std::string journal_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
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
    seq = lines_.size() + 1;
    lines_.push_back({seq, std::string(text)});
  }
  changed_.notify_all();
  return seq;
}

std::vector<JournalLine> Journal::since(std::uint64_t after) const {
  std::lock_guard lock(mutex_);
  if (after >= lines_.size()) return {};
  return {lines_.begin() + static_cast<std::ptrdiff_t>(after), lines_.end()};
}

std::uint64_t Journal::last() const {
  std::lock_guard lock(mutex_);
  return lines_.size();
}

std::optional<JournalLine> Journal::wait_for(std::string_view needle, std::uint64_t after,
                                             std::chrono::milliseconds timeout) const {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  std::unique_lock lock(mutex_);
  std::size_t next = after;
  for (;;) {
    for (; next < lines_.size(); ++next) {
      if (lines_[next].text.find(needle) != std::string::npos) return lines_[next];
    }
    if (changed_.wait_until(lock, deadline) == std::cv_status::timeout) {
      for (; next < lines_.size(); ++next) {
        if (lines_[next].text.find(needle) != std::string::npos) return lines_[next];
      }
      return std::nullopt;
    }
  }
}

}  // namespace zimbrel::sim
