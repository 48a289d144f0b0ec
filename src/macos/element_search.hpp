#pragma once
// Finding a control by its accessibility identifier (and, optionally, its current value), and
// the cache of popup triggers found so.
#include <optional>
#include <string_view>

#include "platform/platform.hpp"

namespace zimbrel::macos {

// The first element at or below `element`, depth first (an element before its children), whose
// AXIdentifier is `id` and, when `value` is given, whose AXValue is that text; with
// `require_show_menu` it must also offer AXShowMenu (a matching element without it is searched
// into). An element whose identifier, value and children cannot be read in one request counts,
// with everything below it, as not found. `depth` only counts levels.
std::optional<platform::Element> ax_copy_element_by_id(platform::Element element, std::string_view id,
                                                       std::optional<std::string_view> value, bool require_show_menu,
                                                       int depth = 0);

// The popup trigger of application `bundle_id` (application element `app`) with that
// identifier and value, from the process-wide trigger cache or, when the cached one is gone (or
// no longer carries the value), from a new search. Entries are kept by bundle identifier,
// identifier and value, so a trigger found in one application is never used in another.
std::optional<platform::Element> ax_copy_cached_trigger(platform::Element app, std::string_view bundle_id,
                                                        std::string_view id, std::optional<std::string_view> value);

}  // namespace zimbrel::macos
