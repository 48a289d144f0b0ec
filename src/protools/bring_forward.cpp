/*
 * Activates an application only when another one is frontmost, so a frontmost one is left
 * untouched.
 */
#include "protools/bring_forward.hpp"

#include <string_view>

#include "macos/app.hpp"

namespace zimbrel::protools {

void bring_forward(const char* bundle_id) {
  if (std::string_view(macos::get_frontmost_bundle_id()) != std::string_view(bundle_id))
    (void)macos::focus_or_launch_app(bundle_id, false);
}

}  // namespace zimbrel::protools
