#pragma once
// The Stream Deck plug-in installer: links the plug-in folder we ship inside our bundle into
// the folder where Stream Deck looks for plug-ins, over any entry already bearing that name.
// It reports how it went on standard error and nowhere else.
#include <optional>
#include <string_view>

namespace zimbrel::event_tap::socket {

// The name of the plug-in folder, in the bundle's resources and in the Stream Deck's plug-ins.
inline constexpr std::string_view plugin_name = "com.tamberlin.zimbrel.sdPlugin";

// The parent folder of `path` (trailing separators ignored), or nothing when it has none.
std::optional<std::string_view> parent_folder(std::string_view path);

// Links `source` (the plug-in folder, absolute) as "<parent of config_dir>/com.elgato.StreamDeck/
// Plugins/com.tamberlin.zimbrel.sdPlugin". Prints one of three lines: the source is missing,
// the link could not be made, or the link was made.
void install_plugin_from(std::string_view source, std::string_view config_dir);

// The installer as the daemon runs it: the source is the plug-in folder in the application
// bundle's resources, the support folder is the configuration's.
void install_plugin();

}  // namespace zimbrel::event_tap::socket
