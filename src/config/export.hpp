#pragma once
// Exporting the built-in bindings into the support folder, and opening the configuration file
// with the application the desktop associates with it. Neither reports anything: every
// failure simply ends them.
#include <string_view>

#include "config/load.hpp"

namespace zimbrel::config {

// Writes `bindings` into the folder `dir` (created with 0777 before the creation mask when
// missing; its parent must exist): the struct-literal notation as "config.zon", or with
// `json` the JSON notation as "config.json"; when an entry of that name exists already, as
// "config_default.zon" / "config_default.json" instead, replacing an older one. A write
// failure leaves the partial file.
void export_bindings(std::string_view dir, bool json, Bindings bindings);

// `config.export_config`: the built-in bindings into `config_dir()`, as above.
void export_config(bool json);

// `config.open_config`: runs the desktop's `open` on `config_zon()` when an entry of that path
// exists, else on `config_json()` (whether or not it exists), and waits for it; its outcome
// is ignored.
void open_config();

}  // namespace zimbrel::config
