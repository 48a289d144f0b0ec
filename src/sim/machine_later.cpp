// Machine: changes an application makes by itself some time after an event: a window that
// opens late (a dialog after a long operation), a value filled in after its window opened, a
// quit that takes its time.
#include "sim/machine.hpp"

namespace zimbrel::sim {

void Machine::open_window_after_locked(App& app, std::string name, std::int64_t delay_ms) {
  platform::Pid pid = app.pid;
  change_after(delay_ms, [this, pid, name = std::move(name)](Deliveries& out) {
    if (App* a = app_by_pid_locked(pid)) open_named_window_locked(*a, name, out);
  });
}

void Machine::value_after_locked(std::uint64_t element, std::int64_t delay_ms, platform::Value value) {
  change_after(delay_ms, [this, element, value = std::move(value)](Deliveries&) {
    if (Node* n = node_locked(element); n != nullptr) n->value = value;
  });
}

void Machine::quit_after_locked(App& app, std::int64_t delay_ms) {
  platform::Pid pid = app.pid;
  change_after(delay_ms, [this, pid](Deliveries& out) {
    if (App* a = app_by_pid_locked(pid)) quit_locked(*a, out);
  });
}

}  // namespace zimbrel::sim
