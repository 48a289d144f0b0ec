#include "main/hotkey_switch.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "base/log.hpp"
#include "base/never_destroyed.hpp"
#include "base/unique_fd.hpp"
#include "config/paths.hpp"

namespace zimbrel::event_tap::keys {

namespace {

// `switch_lock` guards the switch as one unit: the flag, the marker file and the listener
// calls. `on` mirrors the flag for lock-free readers; it is written only with the lock held.
// The listeners are never destroyed: a command thread may still toggle the switch while the
// process exits.
std::mutex switch_lock;
std::atomic<bool> on{true};
base::NeverDestroyed<std::vector<SwitchListener>> listeners;

// Writes or deletes the marker for the new state. A failure is reported, since the switch
// would be lost at the next start; the switch itself still changes for this run.
void write_marker(bool now_on) {
  const std::string folder(config::config_dir());
  const base::UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  int err = dir ? 0 : errno;
  if (now_on && err == ENOENT) return;  // no folder, no marker: on is what the next start finds
  if (err == 0 && now_on) {
    if (::unlinkat(dir.get(), marker_file, 0) != 0 && errno != ENOENT) err = errno;
  } else if (err == 0) {
    const base::UniqueFd marker(::openat(dir.get(), marker_file, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (!marker) err = errno;
  }
  if (err == 0) return;
  log::level(log::Level::warning,
             fmt::format("hot keys switched {} for this run only: cannot {} {}/{}: error.{}", now_on ? "on" : "off",
                         now_on ? "remove" : "create", folder, marker_file, error_name(error_from_errno(err))));
}

// With the lock held: the new state reaches the listeners.
void tell_locked(bool now_on) {
  for (const SwitchListener& listener : *listeners) listener(now_on);
}

}  // namespace

bool enabled() { return on.load(std::memory_order_relaxed); }

void toggle() {
  std::lock_guard guard(switch_lock);
  const bool now_on = !on.load(std::memory_order_relaxed);
  on.store(now_on, std::memory_order_relaxed);
  // The file first: whoever sees a listener's effect (the tap, the check mark) finds the
  // marker already in step.
  write_marker(now_on);
  tell_locked(now_on);
}

void apply_marker() {
  const std::string folder(config::config_dir());
  const base::UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir) return;
  struct stat st;
  if (::fstatat(dir.get(), marker_file, &st, AT_SYMLINK_NOFOLLOW) != 0) return;
  std::lock_guard guard(switch_lock);
  on.store(false, std::memory_order_relaxed);
  tell_locked(false);
}

void add_switch_listener(SwitchListener listener) {
  std::lock_guard guard(switch_lock);
  listeners->push_back(std::move(listener));
}

void with_switch(const std::function<void(bool enabled)>& f) {
  std::lock_guard guard(switch_lock);
  f(on.load(std::memory_order_relaxed));
}

void reset_switch_for_tests() {
  std::lock_guard guard(switch_lock);
  listeners->clear();
  on.store(true, std::memory_order_relaxed);
}

}  // namespace zimbrel::event_tap::keys
