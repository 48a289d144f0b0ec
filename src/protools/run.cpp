#include "protools/run.hpp"

#include <variant>

#include "protools/menu_commands.hpp"

namespace zimbrel::protools::protools {

namespace {

// One line per kind of Pro Tools command: the file that carries it out.
struct Kinds {
  Status operator()(const menus::menus::Commands& c) const { return menus::menus::run(c); }
  // Not built yet.
  template <class Other>
  Status operator()(const Other&) const {
    return fail(Error::Unsupported);
  }
};

}  // namespace

Status run(const Commands& command) { return std::visit(Kinds{}, command.value); }

}  // namespace zimbrel::protools::protools
