#include "main/command_thread.hpp"

#include <new>

#include "base/arena.hpp"
#include "base/log.hpp"
#include "base/worker_pool.hpp"
#include "main/dispatch.hpp"

namespace zimbrel::main {

void command_thread(const hotkeys::Command& command, std::string_view failure_prefix) {
  Status done;
  try {
    done = dispatch(command, base::arena());
  } catch (const std::bad_alloc&) {
    done = fail(Error::OutOfMemory);
  }
  if (!done) log::failed(failure_prefix, done.error());
}

Status start_command_thread(hotkeys::Command command, std::string_view failure_prefix) {
  try {
    // The thread owns its command: the binding's table may be replaced while the command runs.
    return base::worker_pool().run([own = std::move(command), failure_prefix] { command_thread(own, failure_prefix); });
  } catch (const std::bad_alloc&) {
    return fail(Error::OutOfMemory);
  }
}

}  // namespace zimbrel::main
