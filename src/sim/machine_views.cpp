// Machine: the headless windows' views.
#include "sim/machine.hpp"

namespace zimbrel::sim {

using platform::ViewKind;

ViewRec* Machine::view_locked(std::uint64_t id) {
  auto it = views.find(id);
  return it == views.end() ? nullptr : &it->second;
}

// Returns the first visible window marked key, in the map's order. Failing that, it returns the
// first visible window of any kind, and 0 when there is none.
std::uint64_t Machine::key_window_locked() {
  for (auto& [id, v] : views) {
    if (v.kind == ViewKind::window && v.key && v.visible) return id;
  }
  for (auto& [id, v] : views) {
    if (v.kind == ViewKind::window && v.visible) return id;
  }
  return 0;
}

}  // namespace zimbrel::sim
