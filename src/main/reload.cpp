#include "main/reload.hpp"

#include <condition_variable>
#include <mutex>
#include <new>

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

std::mutex order_lock;  // guards the three flags
std::condition_variable reading_ended;
bool reading = false;
// A reading is owed to reloads asked since the current one began: a thread waits to begin it,
// or, when `again` is set, the thread reading begins it itself once its reading ends.
bool owed = false;
bool again = false;

}  // namespace

void reload_config(Asker asker) {
  std::unique_lock guard(order_lock);
  if (owed) return;  // the reading owed begins after this was asked
  if (reading) {
    owed = true;
    if (asker == Asker::main_loop) {
      again = true;
      return;
    }
    reading_ended.wait(guard, [] { return !reading; });
  }
  reading = true;
  do {
    // From here on, a reload asked is owed a reading after this one.
    owed = again = false;
    guard.unlock();
    read_and_publish();
    guard.lock();
  } while (again);
  reading = false;
  reading_ended.notify_one();  // the thread owed a reading, if one waits
}

}  // namespace zimbrel::main
