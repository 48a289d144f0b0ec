#include "main/command_thread.hpp"

#include <memory_resource>
#include <new>

#include "base/log.hpp"
#include "base/memory_trim.hpp"
#include "base/worker_pool.hpp"
#include "main/command_limit.hpp"
#include "main/dispatch.hpp"

namespace zimbrel::main {

void command_thread(const hotkeys::Command& command, std::string_view failure_prefix) {
  const base::HeapUse in_use;  // the last command of a burst gives the heap back
  Status done;
  try {
    std::pmr::monotonic_buffer_resource scratch;  // what the command allocates, given back when it ends
    done = dispatch(command, scratch);
  } catch (const std::bad_alloc&) {
    done = fail(Error::OutOfMemory);
  }
  if (!done) log::failed(failure_prefix, done.error());
}

Status start_command_thread(hotkeys::Command command, std::string_view failure_prefix, base::WorkerPool::Wake wake) {
  const Share share = share_of(command);
  if (!take_place(share)) return fail(Error::TooManyCommands);
  Status started;
  try {
    // The thread owns its command: the binding's table may be replaced while the command runs.
    started = base::worker_pool().run(
        [own = std::move(command), failure_prefix, share] {
          command_thread(own, failure_prefix);
          give_back_place(share);
        },
        wake);
  } catch (const std::bad_alloc&) {
    started = fail(Error::OutOfMemory);
  }
  if (!started) give_back_place(share);
  return started;
}

}  // namespace zimbrel::main
