/*
 * Answers each look-up from a key-to-element map under one mutex. The map is emptied whenever the
 * installed platform is no longer the one that filled it, and the search runs again when a cached
 * element fails its liveness check.
 */
#include "macos/element_cache.hpp"

namespace zimbrel::macos {

std::optional<platform::Element> ElementCache::get(const std::string& key, const Alive& alive, const Find& find) {
  std::lock_guard lock(mutex_);
  const platform::Platform* current = &platform::get();
  if (owner_ != current) {
    entries_.clear();
    owner_ = current;
  }
  if (auto it = entries_.find(key); it != entries_.end()) {
    if (alive(it->second)) return it->second;
    entries_.erase(it);
  }
  auto found = find();
  if (found) entries_.emplace(key, *found);
  return found;
}

}  // namespace zimbrel::macos
