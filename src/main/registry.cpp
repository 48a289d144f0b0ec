#include "main/registry.hpp"

#include <atomic>
#include <mutex>
#include <new>
#include <utility>

#include "base/hazard.hpp"
#include "base/never_destroyed.hpp"
#include "config/builtin.hpp"

namespace zimbrel::main {

Table::Table(std::vector<hotkeys::Hotkey> owned) : owned_(std::move(owned)), bindings_(owned_), index_(bindings_) {}

Table::Table(Bindings lasting) : bindings_(lasting), index_(bindings_) {}

namespace {

// The table in force and the replaced ones. `lock` guards `table` and `retired`. `current` is
// the same table as `table`, for readers that do not count (`Reading`); a replaced table waits
// in `retired` until no such reader names it, and then only the counted references keep it.
// Never destroyed: a command thread may still read or replace the table while the process
// exits.
struct Published {
  std::mutex lock;
  TableRef table;
  std::vector<TableRef> retired;
};
Published& published() {
  static base::NeverDestroyed<Published> p;
  return *p;
}
std::atomic<const Table*> current{nullptr};
// Set while `retired` holds a table: a reader that lets go of one then sweeps.
std::atomic<bool> sweep_wanted{false};

// Moves the retired tables that no reader names to `dropped` (room reserved for all of them), so
// that they are freed outside the lock.
void sweep_locked(std::vector<TableRef>& dropped) {
  std::vector<TableRef>& retired = published().retired;
  std::erase_if(retired, [&](TableRef& t) {
    if (base::hazard::is_protected(t.get())) return false;
    dropped.push_back(std::move(t));
    return true;
  });
  sweep_wanted.store(!retired.empty(), std::memory_order_relaxed);
}

void sweep() {
  Published& p = published();
  std::vector<TableRef> dropped;
  std::lock_guard guard(p.lock);
  try {
    dropped.reserve(p.retired.size());
  } catch (const std::bad_alloc&) {
    return;  // the retired tables wait for the next sweep
  }
  sweep_locked(dropped);
}

// Throws only before anything changes (out of memory).
void publish(TableRef table) {
  Published& p = published();
  std::vector<TableRef> dropped;
  std::lock_guard guard(p.lock);
  p.retired.reserve(p.retired.size() + 1);
  dropped.reserve(p.retired.size() + 1);
  current.store(table.get(), std::memory_order_release);
  if (p.table) p.retired.push_back(std::move(p.table));
  p.table = std::move(table);
  base::hazard::barrier();
  sweep_locked(dropped);
}

// The built-in table, put in force by the first reader when nothing was published yet.
void publish_builtin_once() {
  static std::once_flag once;
  std::call_once(once, [] {
    Published& p = published();
    std::lock_guard guard(p.lock);
    if (p.table) return;
    p.table = std::make_shared<const Table>(config::builtin_bindings());
    current.store(p.table.get(), std::memory_order_release);
  });
}

template <class Source>
Status replace(Source&& bindings) {
  try {
    publish(std::make_shared<const Table>(std::forward<Source>(bindings)));
    return {};
  } catch (const std::bad_alloc&) {
    return fail(Error::OutOfMemory);
  }
}

}  // namespace

TableRef registry() {
  publish_builtin_once();
  Published& p = published();
  std::lock_guard guard(p.lock);
  return p.table;
}

Reading::Reading() {
  table_ = base::hazard::protect(current);
  if (table_ == nullptr) {
    base::hazard::release();
    publish_builtin_once();
    table_ = base::hazard::protect(current);
  }
}

Reading::~Reading() {
  base::hazard::release();
  if (sweep_wanted.load(std::memory_order_relaxed)) sweep();
}

Status set_registry(std::vector<hotkeys::Hotkey>&& owned) { return replace(std::move(owned)); }

Status set_registry(Bindings lasting) { return replace(lasting); }

}  // namespace zimbrel::main
