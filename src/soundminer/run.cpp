#include "soundminer/run.hpp"

#include <variant>

#include "soundminer/event.hpp"

namespace zimbrel::soundminer::soundminer {

Status run(const Commands& command) {
  if (const Event* event = std::get_if<Event>(&command.value)) return execute(*event);
  return fail(Error::Unsupported);
}

}  // namespace zimbrel::soundminer::soundminer
