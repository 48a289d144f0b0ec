#include "main/registry.hpp"

#include <atomic>
#include <new>

#include "base/arena.hpp"
#include "config/builtin.hpp"

namespace zimbrel::main {

namespace {

// The pointer and length of one table, published together behind one pointer. Published
// entries come from the process arena and are never freed, like the tables they name.
struct Published {
  Bindings table;
};

// The one reference to the table in force; null until the first replacement means the
// built-in table.
std::atomic<const Published*> current{nullptr};

}  // namespace

Bindings registry() {
  const Published* p = current.load(std::memory_order_acquire);
  return p != nullptr ? p->table : config::builtin_bindings();
}

Status set_registry(Bindings table) {
  void* memory = nullptr;
  try {
    memory = base::arena().allocate(sizeof(Published), alignof(Published));
  } catch (const std::bad_alloc&) {
    return fail(Error::OutOfMemory);
  }
  const Published* entry = new (memory) Published{table};
  current.store(entry, std::memory_order_release);
  return {};
}

}  // namespace zimbrel::main
