#pragma once
// The workspace: running applications, activation, launching, opening documents and addresses,
// mounted volumes, AppleScript, the system log and application launch/terminate notices.
// Every call is safe from any thread; notices are delivered on the main run loop.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"

namespace zimbrel::platform {

// Process identifier; -1 names no process.
using Pid = std::int32_t;
inline constexpr Pid no_pid = -1;

struct RunningApp {
  Pid pid = no_pid;
  std::optional<std::string> bundle_id;  // absent for an application without one
  std::string name;                      // localized name, for people
};

// One mounted volume with the resource values the file manager could read; a flag the system
// does not report is absent. `readable` false: none of its resource values could be read.
struct Volume {
  std::string path;
  bool readable = true;
  bool hidden = false;
  std::optional<bool> internal;
  std::optional<bool> local;
  std::optional<bool> browsable;
  std::optional<std::string> name;
};

// Handle of a notice subscription; subscriptions live for the process.
using NoticeHandler = std::function<void(const RunningApp&)>;

class Workspace {
 public:
  virtual ~Workspace() = default;

  // The frontmost application, if any.
  virtual std::optional<RunningApp> frontmost() = 0;
  // Running instances with that bundle identifier, in the system's order (the first is the one
  // to use). An empty identifier matches nothing.
  virtual std::vector<RunningApp> running(std::string_view bundle_id) = 0;
  // Every running application.
  virtual std::vector<RunningApp> running_all() = 0;
  // Whether a process with that id is still running.
  virtual bool alive(Pid pid) = 0;
  // Activates a running application (bring all its windows forward when `all_windows`);
  // the result is the activation's own.
  virtual bool activate(Pid pid, bool all_windows) = 0;
  // Ordinary (not forced) termination request; false when no such process runs.
  virtual bool terminate(Pid pid) = 0;

  // Location of the application file for the bundle identifier (the workspace's lookup),
  // absent when the system knows none.
  virtual std::optional<std::string> application_location(std::string_view bundle_id) = 0;
  // Opens (launches) the application at that location with a default configuration, without
  // waiting for it to finish launching.
  virtual void open_application(std::string_view location) = 0;

  // The system `open` command run as a child process with one argument (a path or a web
  // address), waiting for it to end. An error only when the child cannot be spawned; the exit
  // status is returned otherwise.
  virtual Result<int> open(std::string_view path_or_address) = 0;

  // Mounted volumes in the file manager's order, hidden ones left out when `skip_hidden`.
  virtual std::vector<Volume> mounted_volumes(bool skip_hidden) = 0;

  // Compiles and runs AppleScript source. Absent on success, else the error information text.
  virtual std::optional<std::string> run_applescript(std::string_view source) = 0;

  // One line to the system log (the role of NSLog); the text has no line end.
  virtual void system_log(std::string_view line) = 0;

  // Launch and terminate notices, delivered on the main run loop (the main queue).
  virtual void on_launched(NoticeHandler handler) = 0;
  virtual void on_terminated(NoticeHandler handler) = 0;

  // The folder of this program's own bundle resources.
  virtual std::string resources_path() = 0;
};

}  // namespace zimbrel::platform
