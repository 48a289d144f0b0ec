#include "event_tap/resolver.hpp"

#include "base/arena.hpp"
#include "base/log.hpp"
#include "event_tap/tap_item.hpp"
#include "main/command_limit.hpp"
#include "main/tap_sequence.hpp"
#include "platform/platform.hpp"

namespace zimbrel::event_tap::multitap {

namespace {
constexpr std::int64_t poll_ms = 5;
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
  const TapItem& chosen = items[chosen_index(taken.count, items.size())];
  // The item runs here, as a command among those running at once.
  const main::Share share = main::share_of(chosen);
  Status ran = fail(Error::TooManyCommands);
  if (main::take_place(share)) {
    try {
      const TapItem item = chosen;
      ran = call(item, base::arena());
    } catch (const std::bad_alloc&) {
      ran = fail(Error::OutOfMemory);
    }
    main::give_back_place(share);
  }
  if (!ran) log::failed("multitap failed: ", ran.error());
}

}  // namespace zimbrel::event_tap::multitap
