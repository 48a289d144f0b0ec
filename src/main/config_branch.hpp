#pragma once
// The `config` branch of the interpreter. It runs in the core because two of its commands
// change the core's own state: `Reload` the registry, `ToggleHotkeys` the hot-key switch; the
// file work (export, open, load) is the configuration store's.
#include "base/error.hpp"
#include "vocab/config/command.hpp"

namespace zimbrel::main {

// Carries out one `config` command on the caller's thread. Always succeeds, whatever happens
// inside: the services it calls report on standard error themselves or not at all.
Status run_config(config::Command command);

}  // namespace zimbrel::main
