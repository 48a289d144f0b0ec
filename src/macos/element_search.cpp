/*
 * Searches an accessibility tree depth first for a control by identifier, optionally by value and
 * by its offering AXShowMenu. Popup triggers found this way are memoized in a process-wide
 * ElementCache, keyed by bundle, identifier and value, and checked for liveness on each use.
 */
#include "macos/element_search.hpp"

#include <array>
#include <string>

#include "base/never_destroyed.hpp"
#include "macos/ax.hpp"
#include "macos/element_cache.hpp"

namespace zimbrel::macos {

namespace {

constexpr char unit_separator = '\x1f';

ElementCache& trigger_cache() {
  static base::NeverDestroyed<ElementCache> cache;  // a command may still use it while the process exits
  return *cache;
}

}  // namespace

std::optional<platform::Element> ax_copy_element_by_id(platform::Element element, std::string_view id,
                                                       std::optional<std::string_view> value, bool require_show_menu,
                                                       int depth) {
  // One request reads all three attributes of the element, so each node costs a single round trip.
  static constexpr std::array<std::string_view, 3> names{"AXIdentifier", "AXValue", "AXChildren"};
  auto read = ax::port().attributes(element, names);
  if (!read) return std::nullopt;
  const auto& identifier = (*read)[0];
  const auto& current = (*read)[1];
  const auto& children = (*read)[2];
  // The identifier counts only when it reads as a string; any other kind never matches.
  bool matches = identifier && identifier->string() != nullptr && *identifier->string() == id;
  if (matches && value) matches = current && current->string() != nullptr && *current->string() == *value;
  // A node that matches but lacks AXShowMenu is not returned; the search goes on into its
  // children.
  if (matches && (!require_show_menu || ax::has_action(element, "AXShowMenu"))) return element;
  if (!children || children->elements() == nullptr) return std::nullopt;
  for (auto child : *children->elements()) {
    if (auto found = ax_copy_element_by_id(child, id, value, require_show_menu, depth + 1)) return found;
  }
  return std::nullopt;
}

std::optional<platform::Element> ax_copy_cached_trigger(platform::Element app, std::string_view bundle_id,
                                                        std::string_view id, std::optional<std::string_view> value) {
  // The key is bundle, separator, id and, with a value, separator and value; the separator keeps
  // "ab"+"c" apart from "a"+"bc" as long as no part contains it.
  std::string key(bundle_id);
  key += unit_separator;
  key += id;
  if (value) {
    key += unit_separator;
    key += *value;
  }
  auto alive = [&](platform::Element e) {
    // With a value, a cached trigger stays usable only while its AXValue still equals it; without
    // one, any readable role will do.
    if (value) return ax::text(e, "AXValue") == *value;
    return ax::port().attribute(e, "AXRole").has_value();
  };
  // A fresh search always insists on AXShowMenu.
  auto find = [&] { return ax_copy_element_by_id(app, id, value, true); };
  return trigger_cache().get(key, alive, find);
}

}  // namespace zimbrel::macos
