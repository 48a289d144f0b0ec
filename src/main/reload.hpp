#pragma once
// Reloading the configuration (the status menu's "Reload Config File" and the `config`
// command `Reload`).

namespace zimbrel::main {

// Loads the support folder's configuration and puts it in force; the table it replaces is freed
// once no reader holds it. A file that exists but cannot be parsed puts the built-in bindings
// in force; a folder or file that cannot be opened or read keeps the bindings in force. Prints
// nothing.
void reload_config();

}  // namespace zimbrel::main
