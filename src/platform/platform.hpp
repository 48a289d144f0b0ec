#pragma once
// The platform seam: the desktop services the daemon uses, as a set of ports. `main` installs
// one implementation before any thread starts; every layer reaches it through `get()`.
#include "platform/accessibility.hpp"
#include "platform/clock.hpp"
#include "platform/input.hpp"
#include "platform/midi.hpp"
#include "platform/secrets.hpp"
#include "platform/shell.hpp"
#include "platform/toolkit.hpp"
#include "platform/workspace.hpp"

namespace zimbrel::platform {

struct Platform {
  Workspace& workspace;
  Accessibility& accessibility;
  Input& input;
  Midi& midi;
  Shell& shell;
  Toolkit& toolkit;
  Clock& clock;
  Secrets& secrets;
};

// Installs the implementation (once, before any thread starts; a later call replaces it, for
// tests that build a fresh desktop).
void install(const Platform& platform);
// The installed implementation; aborts when none is installed.
const Platform& get();
bool installed();

// Builds this machine's desktop and installs it: the one implementation of the ports a
// platform has (on Linux the simulated desktop). Called by `main` on the main thread before
// any other thread starts.
void install_native();

}  // namespace zimbrel::platform
