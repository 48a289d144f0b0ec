// SimShell: the shell port over the machine.
#include "sim/shell.hpp"

#include <fmt/format.h>

#include "base/thread.hpp"

namespace zimbrel::sim {

using platform::CheckState;

// Any state other than on and mixed reads as off.
const char* check_state_name(CheckState s) {
  return s == CheckState::on ? "on" : s == CheckState::mixed ? "mixed" : "off";
}

void SimShell::run() { m_.loop().run(); }

void SimShell::terminate() {
  m_.record("shell.terminate");
  m_.loop().terminate();
}

bool SimShell::on_main_thread() { return m_.loop().on_main(); }

void SimShell::post_main(std::function<void()> task) { m_.to_main(std::move(task)); }

// A negative delay counts as zero. Both lambdas share one pointer to the task instead of holding
// copies of it. When the delay falls due, the timer only queues the task on the main loop and does
// not run it itself.
void SimShell::post_main_after(std::int64_t delay_ms, std::function<void()> task) {
  if (delay_ms < 0) delay_ms = 0;
  auto shared = std::make_shared<std::function<void()>>(std::move(task));
  m_.after(delay_ms, [this, shared] { m_.to_main([shared] { (*shared)(); }); });
}

namespace {
// Whether this thread is running a background task.
thread_local bool in_background_task = false;
}  // namespace

SimShell::SimShell(Machine& machine) : m_(machine) {
  // The clock calls this before a sleep on the virtual clock. The destructor clears it, so the
  // clock stops calling into the shell once the shell is gone.
  m_.clock().set_settle([this] { settle_background(); });
}

SimShell::~SimShell() {
  m_.clock().set_settle(nullptr);
  std::unique_lock lock(background_mutex_);
  background_done_.wait(lock, [this] { return background_running_ == 0; });
}

void SimShell::settle_background() {
  // Otherwise a background task that sleeps would wait for its own count to reach zero and never
  // return.
  if (in_background_task) return;
  std::unique_lock lock(background_mutex_);
  background_done_.wait(lock, [this] { return background_running_ == 0; });
}

void SimShell::post_background(std::function<void()> task) {
  {
    std::lock_guard lock(background_mutex_);
    // Counted before the thread starts, so a settle that follows this call already waits for the
    // task.
    ++background_running_;
  }
  auto run = [this, task = std::move(task)] {
    // The flag is per thread, so a settle from inside this task skips its wait.
    in_background_task = true;
    task();
    in_background_task = false;
    std::lock_guard lock(background_mutex_);
    --background_running_;
    background_done_.notify_all();
  };
  // If no thread could be spawned, the task runs on the calling thread and is still counted and
  // uncounted.
  if (!base::spawn_detached(run)) run();
}

bool SimShell::set_status_image(std::string_view symbol, std::string_view description) {
  std::lock_guard lock(m_.mutex);
  // Without symbol images the status item stays as it was, and the caller learns this from false.
  if (!m_.symbol_images) return false;
  m_.status_image = std::string(symbol);
  m_.record(fmt::format("status.image {} {}", symbol, description));
  return true;
}

void SimShell::set_status_title(std::string_view title) {
  std::lock_guard lock(m_.mutex);
  m_.status_title = std::string(title);
  m_.record(fmt::format("status.title {}", title));
}

void SimShell::set_status_menu(std::vector<platform::MenuEntry> entries, platform::MenuPickHandler on_pick) {
  std::lock_guard lock(m_.mutex);
  m_.status_menu = std::move(entries);
  m_.status_pick = std::make_shared<platform::MenuPickHandler>(std::move(on_pick));
  m_.record(fmt::format("status.menu entries={}", m_.status_menu.size()));
}

std::optional<platform::MenuEntry> SimShell::status_entry(std::size_t index) {
  std::lock_guard lock(m_.mutex);
  // An index past the menu's end yields none, and set_status_entry_state likewise ignores it.
  if (index >= m_.status_menu.size()) return std::nullopt;
  return m_.status_menu[index];
}

void SimShell::set_status_entry_state(std::size_t index, CheckState state) {
  std::lock_guard lock(m_.mutex);
  if (index >= m_.status_menu.size()) return;
  m_.status_menu[index].state = state;
  m_.record(fmt::format("status.state {} {}", m_.status_menu[index].title, check_state_name(state)));
}

void SimShell::clear_pasteboard() {
  std::lock_guard lock(m_.mutex);
  m_.pasteboard.reset();
  m_.record("pasteboard.clear");
}

void SimShell::set_pasteboard_string(std::string_view text) {
  std::lock_guard lock(m_.mutex);
  m_.pasteboard = std::string(text);
  // The text is escaped for the journal, while the pasteboard keeps it unescaped.
  m_.record(fmt::format("pasteboard.set {}", journal_escape(text)));
}

std::optional<std::string> SimShell::pasteboard_string() {
  std::lock_guard lock(m_.mutex);
  return m_.pasteboard;
}

platform::ActivationPolicy SimShell::activation_policy() {
  std::lock_guard lock(m_.mutex);
  return m_.policy;
}

void SimShell::set_activation_policy(platform::ActivationPolicy policy) {
  std::lock_guard lock(m_.mutex);
  m_.policy = policy;
  // Any policy other than regular and accessory is journaled as prohibited.
  m_.record(fmt::format("shell.policy {}", policy == platform::ActivationPolicy::regular     ? "regular"
                                           : policy == platform::ActivationPolicy::accessory ? "accessory"
                                                                                             : "prohibited"));
}

void SimShell::activate_ignoring_other_apps() {
  std::lock_guard lock(m_.mutex);
  m_.hidden = false;
  m_.record("shell.activate");
}

void SimShell::hide() {
  std::lock_guard lock(m_.mutex);
  m_.hidden = true;
  for (auto& [id, v] : m_.views) {
    // Hiding the app takes key status from every window but leaves them visible.
    if (v.kind == platform::ViewKind::window) v.key = false;
  }
  m_.record("shell.hide");
}

}  // namespace zimbrel::sim
