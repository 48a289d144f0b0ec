#include "main/command_thread.hpp"

#include <memory_resource>
#include <new>

#include "base/log.hpp"
#include "base/memory_trim.hpp"
#include "base/worker_pool.hpp"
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

Status start_command_thread(hotkeys::Command command, std::string_view failure_prefix) {
  try {
    // The thread owns its command: the binding's table may be replaced while the command runs.
    return base::worker_pool().run([own = std::move(command), failure_prefix] { command_thread(own, failure_prefix); });
  } catch (const std::bad_alloc&) {
    return fail(Error::OutOfMemory);
  }
}

}  // namespace zimbrel::main
