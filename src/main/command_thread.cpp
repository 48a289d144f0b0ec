#include "main/command_thread.hpp"

#include <new>

#include "base/arena.hpp"
#include "base/log.hpp"
#include "base/worker_pool.hpp"
#include "main/command_limit.hpp"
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
  const Share share = share_of(command);
  if (!take_place(share)) return fail(Error::TooManyCommands);
  Status started;
  try {
    // The thread owns its command: the binding's table may be replaced while the command runs.
    started = base::worker_pool().run([own = std::move(command), failure_prefix, share] {
      command_thread(own, failure_prefix);
      give_back_place(share);
    });
  } catch (const std::bad_alloc&) {
    started = fail(Error::OutOfMemory);
  }
  if (!started) give_back_place(share);
  return started;
}

}  // namespace zimbrel::main
