#pragma once
// `main::registry`: the bindings in force, an ordered table read by every trigger source and
// replaced whole by a reload. A replaced table is freed as soon as no reader holds it.
#include <memory>
#include <vector>

#include "base/error.hpp"
#include "main/trigger_index.hpp"
#include "vocab/hotkeys/hotkey.hpp"

namespace zimbrel::main {

using hotkeys::Bindings;

// One binding table and its trigger index. Never changed once made.
class Table : public std::enable_shared_from_this<Table> {
 public:
  // A table whose bindings it owns (a loaded configuration).
  explicit Table(std::vector<hotkeys::Hotkey> owned);
  // A table over bindings that outlive it (the built-in table).
  explicit Table(Bindings lasting);
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  Bindings bindings() const { return bindings_; }
  const TriggerIndex& index() const { return index_; }

 private:
  std::vector<hotkeys::Hotkey> owned_;
  Bindings bindings_;
  TriggerIndex index_;
};

// A counted reference: the table stays allocated while one exists.
using TableRef = std::shared_ptr<const Table>;

// The table in force (the built-in bindings until the first `set_registry`). Safe from any
// thread; the table returned stays whole while the reference is held, whatever is published
// meanwhile.
TableRef registry();

// The table in force, held for one short read on the calling thread without counting (the
// matcher's way on every key press). One at a time per thread; nothing that reads the registry
// may run inside it.
class Reading {
 public:
  Reading();
  ~Reading();
  Reading(const Reading&) = delete;
  Reading& operator=(const Reading&) = delete;
  const Table& table() const { return *table_; }

 private:
  const Table* table_;
};

// Puts a table in force for every later reader; the one it replaces is freed once no reader
// holds it. Safe from any thread; the last of concurrent replacements wins. Fails only with
// OutOfMemory (building the index), and then the table in force stays.
Status set_registry(std::vector<hotkeys::Hotkey>&& owned);
// The same for bindings that the caller keeps unchanged and allocated for as long as they may
// be read (the built-in table lives for the process).
Status set_registry(Bindings lasting);

}  // namespace zimbrel::main
