#include "main/dispatch.hpp"

#include <new>
#include <utility>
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
  Status operator()(const protools::protools::Commands& c) const { return protools::protools::run(c); }
  Status operator()(const soundminer::soundminer::Commands& c) const { return soundminer::soundminer::run(c); }
  Status operator()(const macos::actions::Command& c) const {
    TableRef table = registry();
    const Bindings bindings = table->bindings();
    // The hot-key list holds the table until its show has run.
    return macos::actions::run(c, {bindings, std::move(table)});
  }
  Status operator()(config::Command c) const { return run_config(c); }
  Status operator()(const ucs::ucs::Command& c) const { return ucs::ucs::run(c); }
};

}  // namespace

// No branch allocates from the command's memory: what outlives a branch's call, such as the
// table a hot-key list show lists, is held by reference count.
Status dispatch(const hotkeys::Command& command, std::pmr::memory_resource& /*allocator*/) {
  try {
    return std::visit(Branches{}, command.value);
  } catch (const std::bad_alloc&) {
    return fail(Error::OutOfMemory);
  }
}

}  // namespace zimbrel::main
