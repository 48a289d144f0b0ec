#pragma once
// SimDesktop: an in-memory desktop that implements every platform port on Linux. It owns the
// machine (machine.hpp: the model, its lock, the journal and the threads), one adapter per
// port over it, and the person who uses it (person.hpp), and gives each to tests.
#include <expected>
#include <string>
#include <string_view>

#include "platform/platform.hpp"
#include "sim/accessibility.hpp"
#include "sim/input.hpp"
#include "sim/machine.hpp"
#include "sim/midi.hpp"
#include "sim/person.hpp"
#include "sim/secrets.hpp"
#include "sim/shell.hpp"
#include "sim/toolkit.hpp"
#include "sim/workspace.hpp"

namespace zimbrel::sim {

class SimDesktop {
 public:
  // An empty machine; `load` fills it from a fixture.
  explicit SimDesktop(Options options = {});
  SimDesktop(const SimDesktop&) = delete;
  SimDesktop& operator=(const SimDesktop&) = delete;

  // Loads a fixture (JSON text, see README.md); the error text says what is wrong.
  std::expected<void, std::string> load(std::string_view fixture_json);
  // The set of ports to install.
  platform::Platform ports();

  Machine& machine() { return machine_; }
  Person& person() { return person_; }
  Journal& journal() { return machine_.journal(); }
  SimClock& clock() { return machine_.clock(); }
  RunLoop& loop() { return machine_.loop(); }
  SimWorkspace& workspace() { return workspace_; }
  SimAccessibility& accessibility() { return accessibility_; }
  SimInput& input() { return input_; }
  SimMidi& midi() { return midi_; }
  SimShell& shell() { return shell_; }
  SimToolkit& toolkit() { return toolkit_; }
  SimSecrets& secrets() { return secrets_; }

 private:
  Machine machine_;
  SimWorkspace workspace_{machine_};
  SimAccessibility accessibility_{machine_};
  SimInput input_{machine_};
  SimMidi midi_{machine_};
  SimShell shell_{machine_};
  SimToolkit toolkit_{machine_};
  SimSecrets secrets_{machine_};
  Person person_{machine_, input_, shell_, toolkit_};
};

}  // namespace zimbrel::sim
