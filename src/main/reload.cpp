#include "main/reload.hpp"

#include <condition_variable>
#include <mutex>
#include <new>

#include "base/never_destroyed.hpp"
#include "config/builtin.hpp"
#include "config/load.hpp"
#include "config/paths.hpp"
#include "main/registry.hpp"

namespace zimbrel::main {

namespace {

// Reads the configuration once and puts what it gives in force.
void read_and_publish() {
  try {
    auto loaded = config::read_bindings(config::config_dir());
    if (!loaded) return;
    // A file that cannot be parsed puts the built-in bindings in force.
    if (*loaded)
      (void)set_registry(std::move(**loaded));
    else
      (void)set_registry(config::builtin_bindings());
  } catch (const std::bad_alloc&) {
    // The bindings in force stay.
  }
}

// The readings of the configuration: whether one is under way, and whether one is owed to reloads
// asked since it began.
struct Readings {
  std::mutex lock;  // guards the three flags
  std::condition_variable reading_ended;
  bool reading = false;
  // A reading is owed to reloads asked since the current one began: a thread waits to begin
  // it, or, when `again` is set, the thread reading begins it itself once its reading ends.
  bool owed = false;
  bool again = false;
};

// Never destroyed: a reload may still run on a command thread while the process exits.
Readings& readings() {
  static base::NeverDestroyed<Readings> r;
  return *r;
}

}  // namespace

void reload_config(Asker asker) {
  Readings& r = readings();
  std::unique_lock guard(r.lock);
  if (r.owed) return;  // the reading owed begins after this was asked
  if (r.reading) {
    r.owed = true;
    if (asker == Asker::main_loop) {
      r.again = true;
      return;
    }
    r.reading_ended.wait(guard, [&] { return !r.reading; });
  }
  r.reading = true;
  do {
    // From here on, a reload asked is owed a reading after this one.
    r.owed = r.again = false;
    guard.unlock();
    read_and_publish();
    guard.lock();
  } while (r.again);
  r.reading = false;
  r.reading_ended.notify_one();  // the thread owed a reading, if one waits
}

}  // namespace zimbrel::main
