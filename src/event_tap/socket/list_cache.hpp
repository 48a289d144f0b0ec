#pragma once
// The "LIST" reply of the binding table in force, made once per table on the server thread and
// shared by every connection that sends it. A table never changes once published, so its reply
// stays right for as long as the table lives. The cache does not keep the table alive, and lets
// go of its text once the table is gone (connections still sending it keep their share).
#include <memory>

#include "event_tap/socket/reply.hpp"
#include "main/registry.hpp"

namespace zimbrel::event_tap::socket {

class ListCache {
 public:
  // The reply for `table`: the one kept when it was made for this same table, else one made now
  // and kept in its place. Throws std::bad_alloc, keeping what it had.
  Reply reply_for(const main::Table& table);

  // Lets go of the kept reply when its table has been freed. Cheap enough for every turn.
  void drop_if_gone() noexcept;

 private:
  std::weak_ptr<const main::Table> table_;  // what `reply_` was made for
  Reply reply_;
};

}  // namespace zimbrel::event_tap::socket
