#pragma once
// The shell port over the simulated machine: the main run loop and the queues, the status
// item and its menu, the pasteboard, activation.
#include <condition_variable>
#include <mutex>

#include "platform/shell.hpp"
#include "sim/machine.hpp"

namespace zimbrel::sim {

class SimShell final : public platform::Shell {
 public:
  // On the virtual clock, a sleep first waits for the background tasks posted before it.
  explicit SimShell(Machine& machine);
  // Waits for the background tasks still running: they may use the other ports.
  ~SimShell() override;

  void run() override;
  void terminate() override;
  bool on_main_thread() override;
  void post_main(std::function<void()> task) override;
  void post_main_after(std::int64_t delay_ms, std::function<void()> task) override;
  void post_background(std::function<void()> task) override;
  bool set_status_image(std::string_view symbol, std::string_view description) override;
  void set_status_title(std::string_view title) override;
  void set_status_menu(std::vector<platform::MenuEntry> entries, platform::MenuPickHandler on_pick) override;
  std::optional<platform::MenuEntry> status_entry(std::size_t index) override;
  void set_status_entry_state(std::size_t index, platform::CheckState state) override;
  void clear_pasteboard() override;
  void set_pasteboard_string(std::string_view text) override;
  std::optional<std::string> pasteboard_string() override;
  platform::ActivationPolicy activation_policy() override;
  void set_activation_policy(platform::ActivationPolicy policy) override;
  void activate_ignoring_other_apps() override;
  void hide() override;

 private:
  // Waits until no background task runs, unless the caller is one (it would wait for itself).
  void settle_background();

  Machine& m_;
  std::mutex background_mutex_;  // guards background_running_
  std::condition_variable background_done_;
  int background_running_ = 0;
};

// A status-menu entry's state as the journal and the menu text write it: on, off or mixed.
const char* check_state_name(platform::CheckState state);

}  // namespace zimbrel::sim
