/*
 * Replaces main::dispatch for the tests. Each command is appended to one list under a single
 * mutex, every waiter is woken, and the result chosen by set_dispatch_result is returned. The
 * helpers read, clear or wait on that same list.
 */
#include "dispatch_stand_in.hpp"

#include <condition_variable>
#include <mutex>

#include "main/dispatch.hpp"

namespace zimbrel {

namespace {
std::mutex lock;  // guards the three below
std::condition_variable changed;
std::vector<hotkeys::Command> seen;
std::optional<Error> result;
}  // namespace

namespace test {

void set_dispatch_result(std::optional<Error> error) {
  std::lock_guard g(lock);
  result = error;
}

std::vector<hotkeys::Command> dispatched() {
  std::lock_guard g(lock);
  return seen;
}

void clear_dispatched() {
  std::lock_guard g(lock);
  seen.clear();
}

bool wait_dispatched(std::size_t n, std::chrono::milliseconds bound) {
  std::unique_lock g(lock);
  // Counts commands since the last clear. Returns false if fewer than n arrived before the bound
  // ran out.
  return changed.wait_for(g, bound, [&] { return seen.size() >= n; });
}

}  // namespace test

Status main::dispatch(const hotkeys::Command& command, std::pmr::memory_resource&) {
  std::lock_guard g(lock);
  seen.push_back(command);
  changed.notify_all();
  if (result) return fail(*result);
  return {};
}

}  // namespace zimbrel
