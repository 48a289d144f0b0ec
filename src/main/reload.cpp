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

// The order of the reloads asked.
struct Order {
  std::mutex lock;  // guards the three flags
  std::condition_variable reading_ended;
  bool reading = false;
  // A reading is owed to reloads asked since the current one began: a thread waits to begin
  // it, or, when `again` is set, the thread reading begins it itself once its reading ends.
  bool owed = false;
  bool again = false;
};

// Never destroyed: a reload may still run on a command thread while the process exits.
Order& order() {
  static Order* const o = new Order();
  return *o;
}

}  // namespace

void reload_config(Asker asker) {
  Order& o = order();
  std::unique_lock guard(o.lock);
  if (o.owed) return;  // the reading owed begins after this was asked
  if (o.reading) {
    o.owed = true;
    if (asker == Asker::main_loop) {
      o.again = true;
      return;
    }
    o.reading_ended.wait(guard, [&] { return !o.reading; });
  }
  o.reading = true;
  do {
    // From here on, a reload asked is owed a reading after this one.
    o.owed = o.again = false;
    guard.unlock();
    read_and_publish();
    guard.lock();
  } while (o.again);
  o.reading = false;
  o.reading_ended.notify_one();  // the thread owed a reading, if one waits
}

}  // namespace zimbrel::main
