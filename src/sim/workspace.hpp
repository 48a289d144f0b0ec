/*
 * Implements the platform Workspace interface over a simulated Machine that it refers to but does
 * not own. Each call reads or changes the machine's apps, volumes, handlers and journal, and the
 * machine must outlive the workspace.
 */
#pragma once
// The workspace port over the simulated machine: applications, volumes, scripts, the system
// log and the workspace notices.
#include "platform/workspace.hpp"
#include "sim/machine.hpp"

namespace zimbrel::sim {

class SimWorkspace final : public platform::Workspace {
 public:
  explicit SimWorkspace(Machine& machine) : m_(machine) {}

  std::optional<platform::RunningApp> frontmost() override;
  std::vector<platform::RunningApp> running(std::string_view bundle_id) override;
  std::vector<platform::RunningApp> running_all() override;
  bool alive(platform::Pid pid) override;
  bool activate(platform::Pid pid, bool all_windows) override;
  bool terminate(platform::Pid pid) override;
  std::optional<std::string> application_location(std::string_view bundle_id) override;
  void open_application(std::string_view location) override;
  Result<int> open(std::string_view path_or_address) override;
  std::vector<platform::Volume> mounted_volumes(bool skip_hidden) override;
  std::optional<std::string> run_applescript(std::string_view source) override;
  void system_log(std::string_view line) override;
  void on_launched(platform::NoticeHandler handler) override;
  void on_terminated(platform::NoticeHandler handler) override;
  std::string resources_path() override;

 private:
  // A reference, so every copy of the workspace acts on the same machine.
  Machine& m_;
};

}  // namespace zimbrel::sim
