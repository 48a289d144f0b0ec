/*
 * Runs one multi-tap item: a command goes to the interpreter, and anything else opens a plug-in,
 * with an allocation failure reported as OutOfMemory.
 */
#include "event_tap/tap_item.hpp"

#include <new>

#include "event_tap_multitap/audiosuite.hpp"
#include "main/dispatch.hpp"

namespace zimbrel::event_tap::multitap {

Status call(const TapItem& item, std::pmr::memory_resource& allocator) {
  if (item.command) return main::dispatch(*item.command, allocator);
  try {
    return open_plugin(item);
  } catch (const std::bad_alloc&) {
    return fail(Error::OutOfMemory);
  }
}

}  // namespace zimbrel::event_tap::multitap
