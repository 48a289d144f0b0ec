#pragma once
// The rule of base/repeated_failure.hpp on its own: which failure of a run begins a line, which
// are only counted, and when a count is due. It has no lock and no thread: its owner, the log's
// writer (base/log_writer), keeps it under its lock, passes the time in, and writes what it
// appends.
#include <chrono>
#include <cstdint>
#include <list>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.hpp"

namespace zimbrel::log {

class RepeatedRuns {
 public:
  using Clock = std::chrono::steady_clock;

  // The failures of one prefix, error and level.
  struct Run {
    Run(std::string_view p, Error e, bool w) : prefix(p), error(e), warning(w) {}
    const std::string_view prefix;
    const Error error;
    const bool warning;
    Clock::time_point said{};  // when its last line was begun or counted
    bool begun = false;        // whether a line has been begun yet
    std::uint64_t unsaid = 0;  // failures since then that no line counts yet
    bool waiting = false;      // a line it began waits to be taken out to be written
  };

  // What one failure did.
  struct Failed {
    Run* begun = nullptr;    // the run whose line it began (appended): call `taken` once it is taken out
    bool count_due = false;  // it began a count that will be due a second after the run's last line
  };

  // One failure at `now`. A failure that begins a line (the first of a run, or one a second or
  // more after the run's last line, while no line of the run waits) appends its preface and its
  // line to `out`; the rest are counted. Never throws: with no memory for the preface the line
  // goes without it, and with none for the line or the run the failure is counted, or goes
  // unsaid when not even its run can be kept.
  Failed failed(std::string_view prefix, Error e, bool warning, std::string_view preface, Clock::time_point now,
                std::string& out) noexcept;

  // The line that `r` began has been taken out to be written: the run may begin another.
  static void taken(Run& r) noexcept { r.waiting = false; }

  // Appends the counts due at `now` to `out`, each a line with how many came since the run's
  // last line (with `all`, every count not said yet, due or not); returns when the next count is
  // due, if one waits. A count that finds no memory waits for the next call.
  std::optional<Clock::time_point> take_due(Clock::time_point now, bool all, std::string& out) noexcept;

  // Whether a count waits to be said.
  bool owed() const noexcept;

 private:
  Run* find(std::string_view prefix, Error e, bool warning) noexcept;

  std::list<Run> runs_;  // few: one per prefix, error and level that ever failed; never moved
};

}  // namespace zimbrel::log
