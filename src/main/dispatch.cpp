#include "main/dispatch.hpp"

#include <new>
#include <variant>

#include "macos_actions/run.hpp"
#include "main/config_branch.hpp"
#include "main/registry.hpp"
#include "protools/run.hpp"
#include "soundminer/run.hpp"
#include "ucs/run.hpp"

namespace zimbrel::main {

namespace {

// One line per branch of `hotkeys::Command`: the module that owns it runs it.
struct Branches {
  std::pmr::memory_resource& allocator;
  Status operator()(const protools::protools::Commands& c) const { return protools::protools::run(c); }
  Status operator()(const soundminer::soundminer::Commands& c) const { return soundminer::soundminer::run(c); }
  Status operator()(const macos::actions::Command& c) const {
    const TableRef table = registry();  // held while the action reads it (the hot-key list copies it)
    return macos::actions::run(c, table->bindings(), allocator);
  }
  Status operator()(config::Command c) const { return run_config(c); }
  Status operator()(const ucs::ucs::Command& c) const { return ucs::ucs::run(c); }
};

}  // namespace

Status dispatch(const hotkeys::Command& command, std::pmr::memory_resource& allocator) {
  try {
    return std::visit(Branches{allocator}, command.value);
  } catch (const std::bad_alloc&) {
    return fail(Error::OutOfMemory);
  }
}

}  // namespace zimbrel::main
