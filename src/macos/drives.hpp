#pragma once
// Ejecting every external drive through Finder.

namespace zimbrel::macos {

// Ejects, in one Finder script, every mounted volume that is not hidden, not internal, local,
// browsable and has a name (a flag the system does not report counts as passing; a volume
// whose values cannot be read is skipped). No volume: no script. A failing script is written
// to the system log as "eject (Finder, batch) failed: " and the error; nothing is returned.
void unmount_all_external_drives();

}  // namespace zimbrel::macos
