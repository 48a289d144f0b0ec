/*
 * Refuses text holding a NUL byte; otherwise hands the source to the workspace and reports success
 * whatever the script does.
 */
#include "macos/applescript.hpp"

#include "platform/platform.hpp"

namespace zimbrel::macos {

Status run_applescript(std::string_view source) {
  if (source.find('\0') != std::string_view::npos) return fail(Error::InvalidArgument);
  (void)platform::get().workspace.run_applescript(source);
  return {};
}

}  // namespace zimbrel::macos
