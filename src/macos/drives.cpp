/*
 * Builds one Finder eject command for every mounted volume that passes the ejectable test and runs
 * it as AppleScript, writing any error to the system log. Each name is escaped for an AppleScript
 * string literal first.
 */
#include "macos/drives.hpp"

#include <string>
#include <string_view>

#include "platform/platform.hpp"

namespace zimbrel::macos {

namespace {

bool ejectable(const platform::Volume& v) {
  if (!v.readable) return false;
  if (v.internal.value_or(false)) return false;
  // An unreported local or browsable flag counts as passing; an unreported internal flag counts as
  // not internal.
  if (!v.local.value_or(true)) return false;
  if (!v.browsable.value_or(true)) return false;
  return v.name.has_value() && !v.name->empty();
}

// An AppleScript string body: backslashes doubled first, then each quote escaped.
std::string escape(std::string_view name) {
  // Doubling must come first, or the backslashes added before quotes would be doubled too: a\b
  // becomes a\\b, and My "X" becomes My \"X\".
  std::string doubled;
  for (char c : name) {
    if (c == '\\') doubled += '\\';
    doubled += c;
  }
  std::string out;
  for (char c : doubled) {
    if (c == '"') out += '\\';
    out += c;
  }
  return out;
}

}  // namespace

void unmount_all_external_drives() {
  auto& ws = platform::get().workspace;
  std::string list;
  bool any = false;
  for (const auto& v : ws.mounted_volumes(true)) {
    if (!ejectable(v)) continue;
    // The first name opens the list with "{" and later ones add ", ", giving {disk "A", disk "B"}.
    list += any ? ", " : "{";
    list += "disk \"" + escape(*v.name) + "\"";
    any = true;
  }
  if (!any) return;
  list += "}";
  auto error = ws.run_applescript("tell application \"Finder\" to eject " + list);
  if (error) ws.system_log("eject (Finder, batch) failed: " + *error);
}

}  // namespace zimbrel::macos
