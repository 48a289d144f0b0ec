#include "protools/run.hpp"

#include <variant>

#include "protools/edit.hpp"
#include "protools/marker_commands.hpp"
#include "protools/plugin.hpp"
#include "protools/track.hpp"

namespace zimbrel::protools::protools {

namespace {

// One line per branch: the file that owns it runs it.
struct Branches {
  Status operator()(const edit::Commands& c) const { return edit::run(c); }
  Status operator()(const Track& c) const { return track::run(c); }
  Status operator()(const markers::Commands& c) const { return markers::run(c); }
  Status operator()(Plugin c) const { return plugin::run(c); }
  template <class Other>
  Status operator()(const Other&) const {
    return fail(Error::Unsupported);
  }
};

}  // namespace

Status run(const Commands& command) { return std::visit(Branches{}, command.value); }

}  // namespace zimbrel::protools::protools
