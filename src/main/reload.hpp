#pragma once
// Reloading the configuration (the status menu's "Reload Config File" and the `config`
// command `Reload`).

namespace zimbrel::main {

// Where a reload is asked from, which decides whether it may wait for another to end.
enum class Asker {
  command,    // a command's own thread (the reload key, the control socket): it may wait
  main_loop,  // the status menu: the main loop must not wait on another thread's reading
};

// Loads the support folder's configuration and puts it in force; the table it replaces is freed
// once no reader holds it. A file that exists but cannot be parsed puts the built-in bindings
// in force; a folder or file that cannot be opened or read keeps the bindings in force. Prints
// nothing.
//
// Reloads read one at a time, and each one asked is served by a reading that begins after it
// was asked:
// - none reading: this one reads now, on the calling thread;
// - one reading and none waiting to begin: a command's thread waits for it to end and then
//   reads; the main loop leaves that to the one reading, which reads once more when it ends,
//   and returns at once;
// - one waiting to begin already (either kind): this one returns at once, served by it.
// So whatever the number asked at once, one reads, one more at the most waits or is owed, and
// once they have ended the bindings in force are those of the file as it stood when the last
// one was asked, or later.
void reload_config(Asker asker = Asker::command);

}  // namespace zimbrel::main
