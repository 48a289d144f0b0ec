#include "event_tap/key_tap.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <limits>
#include <mutex>
#include <string>
#include <utility>

#include "base/log.hpp"
#include "config/paths.hpp"
#include "main/run.hpp"
#include "main/trigger.hpp"
#include "platform/platform.hpp"

namespace zimbrel::event_tap::keys {

namespace {

// `switch_lock` guards the switch as one unit: the flag, the tap's enabled state, the marker
// file and the listener call. `on` mirrors the flag for lock-free readers; it is written only
// with the lock held.
std::mutex switch_lock;
std::atomic<bool> on{true};
std::optional<platform::Tap> the_tap;  // set once at start-up, before the run loop
SwitchListener listener;

// A folder descriptor that closes itself.
struct Dir {
  int fd = -1;
  explicit Dir(const std::string& path) : fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
  ~Dir() {
    if (fd >= 0) ::close(fd);
  }
  Dir(const Dir&) = delete;
  Dir& operator=(const Dir&) = delete;
};

// Writes or deletes the marker for the new state; every file error is ignored.
void write_marker(bool now_on) {
  Dir dir{std::string(config::config_dir())};
  if (dir.fd < 0) return;  // the switch changes for this run only
  if (now_on) {
    ::unlinkat(dir.fd, marker_file, 0);
  } else {
    int fd = ::openat(dir.fd, marker_file, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd >= 0) ::close(fd);
  }
}

}  // namespace

std::optional<Code> key_from_event_code(std::int64_t raw) {
  if (raw < 0 || raw > std::numeric_limits<std::uint16_t>::max()) return std::nullopt;
  return code_from_value(static_cast<std::uint16_t>(raw));
}

platform::TapVerdict eventCallback(const platform::TapEvent& event) {
  switch (event.type) {
    case platform::EventType::tap_disabled_by_timeout: {
      log::write("Event tap timed out, re-enabling\n");
      std::lock_guard guard(switch_lock);
      if (on.load(std::memory_order_relaxed) && the_tap) platform::get().input.enable_tap(*the_tap, true);
      return platform::TapVerdict::pass;
    }
    case platform::EventType::key_down: {
      main::Trigger trigger{KeyTrigger{
          .key = key_from_event_code(event.key_code),
          .command = (event.flags & command_mask) != 0,
          .option = (event.flags & option_mask) != 0,
          .control = (event.flags & control_mask) != 0,
          .shift = (event.flags & shift_mask) != 0,
      }};
      return main::run(trigger) ? platform::TapVerdict::swallow : platform::TapVerdict::pass;
    }
    default:
      return platform::TapVerdict::pass;
  }
}

bool create_tap() {
  auto tap = platform::get().input.create_tap(tap_mask, eventCallback);
  if (!tap) return false;
  std::lock_guard guard(switch_lock);
  the_tap = *tap;
  return true;
}

bool add_tap_to_run_loop() {
  std::optional<platform::Tap> tap;
  {
    std::lock_guard guard(switch_lock);
    tap = the_tap;
  }
  return tap && platform::get().input.add_tap_to_run_loop(*tap);
}

void apply_marker() {
  Dir dir{std::string(config::config_dir())};
  if (dir.fd < 0) return;
  struct stat st;
  if (::fstatat(dir.fd, marker_file, &st, AT_SYMLINK_NOFOLLOW) != 0) return;
  std::lock_guard guard(switch_lock);
  on.store(false, std::memory_order_relaxed);
  if (the_tap) platform::get().input.enable_tap(*the_tap, false);
}

bool enabled() { return on.load(std::memory_order_relaxed); }

void toggle() {
  std::lock_guard guard(switch_lock);
  const bool now_on = !on.load(std::memory_order_relaxed);
  on.store(now_on, std::memory_order_relaxed);
  if (the_tap) platform::get().input.enable_tap(*the_tap, now_on);
  write_marker(now_on);
  if (listener) listener(now_on);
}

void set_switch_listener(SwitchListener l) {
  std::lock_guard guard(switch_lock);
  listener = std::move(l);
}

void reset_for_tests() {
  std::lock_guard guard(switch_lock);
  the_tap.reset();
  on.store(true, std::memory_order_relaxed);
}

}  // namespace zimbrel::event_tap::keys
