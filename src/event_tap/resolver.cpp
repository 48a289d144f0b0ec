#include "event_tap/resolver.hpp"

#include <memory_resource>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "base/log.hpp"
#include "base/memory_trim.hpp"
#include "base/repeated_failure.hpp"
#include "event_tap/tap_item.hpp"
#include "main/command_limit.hpp"
#include "main/tap_sequence.hpp"
#include "platform/platform.hpp"

namespace zimbrel::event_tap::multitap {

namespace {

constexpr std::int64_t poll_ms = 5;

// Which binding and item failed, as a line of its own: the failure line itself names only the
// error. Nothing when there is no memory for it.
std::string failed_item(const Sequence& taken, std::size_t index) {
  try {
    const std::vector<TapItem>& items = *taken.pending_action;
    const std::optional<std::string>& item_name = items[index].name;
    return log::format(
        "multitap: {}, item {} of {}{}\n",
        taken.binding.empty() ? std::string("a binding without a name") : fmt::format("\"{}\"", taken.binding),
        index + 1, items.size(), item_name ? fmt::format(" \"{}\"", *item_name) : std::string());
  } catch (const std::bad_alloc&) {
    return {};
  }
}

}  // namespace

std::size_t chosen_index(std::uint64_t count, std::size_t n) {
  return count == 0 ? n - 1 : static_cast<std::size_t>((count - 1) % n);
}

void resolve_thread() {
  platform::Clock& clock = platform::get().clock;
  while (!due(clock.now_ms())) clock.sleep_ms(poll_ms);
  const Sequence taken = take();
  if (taken.pending_action == nullptr || taken.pending_action->empty()) return;
  const auto& items = *taken.pending_action;
  const std::size_t index = chosen_index(taken.count, items.size());
  const TapItem& chosen = items[index];
  // The item runs here, as a command among those running at once.
  const main::Share share = main::share_of(chosen);
  if (!main::take_place(share)) {
    // Refused past the bound: a flood of taps says so a line a second.
    log::repeated_failure("multitap failed: ", Error::TooManyCommands, failed_item(taken, index));
    return;
  }
  Status ran;
  {
    const base::HeapUse in_use;  // like any command: the last of a burst gives the heap back
    try {
      const TapItem item = chosen;
      std::pmr::monotonic_buffer_resource scratch;  // the item's memory, gone with it
      ran = call(item, scratch);
    } catch (const std::bad_alloc&) {
      ran = fail(Error::OutOfMemory);
    }
  }
  main::give_back_place(share);
  if (ran) return;
  log::write(failed_item(taken, index));
  log::failed("multitap failed: ", ran.error());
}

}  // namespace zimbrel::event_tap::multitap
