#include "event_tap/socket/list_cache.hpp"

#include <utility>

#include "event_tap/socket/answer.hpp"

namespace zimbrel::event_tap::socket {

Reply ListCache::reply_for(const main::Table& table) {
  std::weak_ptr<const main::Table> asked = table.weak_from_this();
  // Shared ownership tells tables apart, not their addresses: the kept reference holds its
  // table's control block, so no later table can have the same one while it is kept. A table
  // owned by no shared pointer has none, and its reply is made each time.
  const bool same = !table_.expired() && !table_.owner_before(asked) && !asked.owner_before(table_);
  if (same) return reply_;
  Reply made = list_reply(table.bindings());
  if (!asked.expired()) {
    table_ = std::move(asked);
    reply_ = made;
  }
  return made;
}

void ListCache::drop_if_gone() noexcept {
  if (!table_.expired()) return;
  table_.reset();
  reply_ = Reply();
}

}  // namespace zimbrel::event_tap::socket
