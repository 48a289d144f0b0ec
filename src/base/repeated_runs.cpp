#include "base/repeated_runs.hpp"

#include <fmt/format.h>

#include <iterator>
#include <new>

#include "base/log_line.hpp"

namespace zimbrel::log {

namespace {

// Appends "[warning: ]<prefix>error.<Name>[ (<n> more since the last line)]\n" (n = 0: the line
// alone).
void append_line(std::string& out, const RepeatedRuns::Run& r, std::uint64_t more) {
  if (r.warning) out.append(level_prefix(Level::warning));
  out.append(r.prefix).append("error.").append(error_name(r.error));
  if (more != 0) fmt::format_to(std::back_inserter(out), " ({} more since the last line)", more);
  out.push_back('\n');
}

}  // namespace

RepeatedRuns::Run* RepeatedRuns::find(std::string_view prefix, Error e, bool warning) noexcept {
  for (Run& r : runs_)
    if (r.error == e && r.warning == warning && r.prefix == prefix) return &r;
  try {
    return &runs_.emplace_back(prefix, e, warning);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

RepeatedRuns::Failed RepeatedRuns::failed(std::string_view prefix, Error e, bool warning, std::string_view preface,
                                          Clock::time_point now, std::string& out) noexcept {
  Run* r = find(prefix, e, warning);
  if (r == nullptr) return {};
  if (!r->waiting && (!r->begun || now - r->said >= repeat_spacing)) {
    // This failure begins a line, which counts those the last line left unsaid.
    const std::uint64_t more = r->unsaid == 0 ? 0 : r->unsaid + 1;
    const std::size_t was = out.size();
    bool appended = false;
    try {
      out.append(preface);
      append_line(out, *r, more);
      appended = true;
    } catch (const std::bad_alloc&) {
      out.resize(was);
    }
    if (!appended && !preface.empty()) {
      try {
        append_line(out, *r, more);
        appended = true;
      } catch (const std::bad_alloc&) {
        out.resize(was);
      }
    }
    if (appended) {
      r->waiting = true;
      r->unsaid = 0;
      r->begun = true;
      r->said = now;
      return {r, false};
    }
  }
  // Counted: a line is now due a second after the last, unless one is due already.
  const bool due = r->unsaid++ == 0;
  if (!r->begun) {
    r->begun = true;  // no line could be begun: its count is due a second from now
    r->said = now;
  }
  return {nullptr, due};
}

std::optional<RepeatedRuns::Clock::time_point> RepeatedRuns::take_due(Clock::time_point now, bool all,
                                                                      std::string& out) noexcept {
  std::optional<Clock::time_point> next;
  for (Run& r : runs_) {
    if (r.unsaid == 0) continue;
    const Clock::time_point due = r.said + repeat_spacing;
    if (all || due <= now) {
      const std::size_t was = out.size();
      try {
        append_line(out, r, r.unsaid);
        r.unsaid = 0;
        r.said = now;
        continue;
      } catch (const std::bad_alloc&) {
        out.resize(was);
      }
    }
    // Not due yet, or no memory for it now: looked at again when due, or a second from now.
    const Clock::time_point again = due <= now ? now + repeat_spacing : due;
    if (!next || again < *next) next = again;
  }
  return next;
}

bool RepeatedRuns::owed() const noexcept {
  for (const Run& r : runs_)
    if (r.unsaid != 0) return true;
  return false;
}

}  // namespace zimbrel::log
