#pragma once
// Reloading the configuration (the status menu's "Reload Config File" and the `config`
// command `Reload`).

namespace zimbrel::main {

// Where a reload is asked from, which decides whether it may wait for another to end.
enum class Asker {
  command,    // a command's own thread (the reload key, the control socket): it may wait
  main_loop,  // the status menu: the main loop must not wait on another thread's reading
};

// Loads the support folder's configuration and puts it in force, printing nothing: a file that
// cannot be parsed puts the built-in bindings in force, one that cannot be read keeps those in
// force. Reloads read one at a time, each served by a reading begun after it was asked, so the
// file as it stood at the last reload asked is in force once they end (README: Reloads).
void reload_config(Asker asker = Asker::command);

}  // namespace zimbrel::main
