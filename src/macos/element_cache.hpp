#pragma once
// A process-wide cache of elements found by a search, by key: the menu bar's items and the
// popup triggers. Entries are never evicted; an entry that no longer answers is dropped on its
// next look-up and searched for again.
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/platform.hpp"

namespace zimbrel::macos {

class ElementCache {
 public:
  using Alive = std::function<bool(platform::Element)>;
  using Find = std::function<std::optional<platform::Element>()>;

  // The element under `key`: the cached one when `alive` accepts it (otherwise the entry is
  // dropped), else what `find` returns, which is then kept under the key. The look-up, the
  // liveness check and the search run under the cache's lock, so concurrent callers wait for
  // one another's searches. Elements of another installed platform are never handed out.
  std::optional<platform::Element> get(const std::string& key, const Alive& alive, const Find& find);

 private:
  std::mutex mutex_;  // guards entries_ and owner_
  std::unordered_map<std::string, platform::Element> entries_;
  const platform::Platform* owner_ = nullptr;  // the platform the entries were found on
};

}  // namespace zimbrel::macos
