#pragma once
// Exporting the built-in bindings into the support folder, and opening the configuration file
// with the application the desktop associates with it.
#include <string_view>

#include "base/error.hpp"
#include "vocab/hotkeys/hotkey.hpp"

namespace zimbrel::config {

// Writes `bindings` into the folder `dir` (created with 0777 before the creation mask when
// missing; its parent must exist): the struct-literal notation, or with `json` the JSON
// notation. While neither "config.zon" nor "config.json" exists, as "config.zon" /
// "config.json", a name taken only while no entry has it; otherwise as "config_default.zon" /
// "config_default.json", replacing an older one whole. The exports of this process run one at
// a time, so of two at once the second finds the first's file and writes the default file
// (another process that takes the name in the meantime sends this one's text there too). The text goes to a temporary
// file in the folder, is flushed, and only then put in place, so no name ever holds a partial file and a failure leaves
// every file as it was; the hidden files that exports ended part-way left in the folder go first, once their process
// has ended. The file's mode is 0666 less the creation mask. A failure prints "export failed: error.<Name>".
void export_bindings(std::string_view dir, bool json, hotkeys::Bindings bindings);

// `config.export_config`: the built-in bindings into `config_dir()`, as above.
void export_config(bool json);

// `config.open_config`: runs the desktop's `open` on `config_zon()` when an entry of that path
// exists, else on `config_json()` (whether or not it exists), and waits for it; its outcome
// is ignored.
void open_config();

// The file-system steps of an export, in order; `write` comes once per piece of the text.
enum class ExportStep { create, write, flush, place, flush_folder };
// Called before each step; an error fails the export there, as the system's own would. For
// tests that show what a failure (or a process ended at that step) leaves behind.
using ExportHook = Status (*)(ExportStep);
void set_export_hook(ExportHook hook);

}  // namespace zimbrel::config
