// SimWorkspace: the workspace port over the machine.
#include "sim/workspace.hpp"

#include <fmt/format.h>

namespace zimbrel::sim {

using platform::Pid;

// Looks up the app of the machine's front pid; when no app has that pid, there is no frontmost
// app.
std::optional<platform::RunningApp> SimWorkspace::frontmost() {
  std::lock_guard lock(m_.mutex);
  App* app = m_.app_by_pid_locked(m_.front);
  if (app == nullptr) return std::nullopt;
  return m_.running_app_locked(*app);
}

std::vector<platform::RunningApp> SimWorkspace::running(std::string_view bundle_id) {
  std::lock_guard lock(m_.mutex);
  std::vector<platform::RunningApp> out;
  // An empty identifier matches nothing rather than every running app.
  if (bundle_id.empty()) return out;
  for (auto& app : m_.apps) {
    if (app.running && app.bundle_id == bundle_id) out.push_back(m_.running_app_locked(app));
  }
  return out;
}

std::vector<platform::RunningApp> SimWorkspace::running_all() {
  std::lock_guard lock(m_.mutex);
  std::vector<platform::RunningApp> out;
  for (auto& app : m_.apps) {
    if (app.running) out.push_back(m_.running_app_locked(app));
  }
  return out;
}

bool SimWorkspace::alive(Pid pid) {
  std::lock_guard lock(m_.mutex);
  return m_.app_by_pid_locked(pid) != nullptr;
}

bool SimWorkspace::activate(Pid pid, bool all_windows) {
  std::lock_guard lock(m_.mutex);
  App* app = m_.app_by_pid_locked(pid);
  if (app == nullptr) return false;
  // The request is journalled before the app is made frontmost; an unknown pid changes nothing and
  // journals nothing.
  m_.record(fmt::format("app.activate {} pid={}{}", app->bundle_id, pid, all_windows ? " all_windows" : ""));
  m_.set_front_locked(pid);
  return true;
}

bool SimWorkspace::terminate(Pid pid) {
  // Deliveries are gathered under the lock and run by deliver only after the lock is let go, so
  // notice handlers run without the machine's mutex held.
  Machine::Deliveries out;
  {
    std::lock_guard lock(m_.mutex);
    App* app = m_.app_by_pid_locked(pid);
    if (app == nullptr) return false;
    m_.record(fmt::format("app.terminate {} pid={}", app->bundle_id, pid));
    // quit_ms chooses how the quit happens: 0 quits at once, a positive value schedules the quit
    // that many milliseconds later, and a negative one only journals the request; a known pid
    // returns true in every case.
    if (app->quit_ms == 0)
      m_.quit_locked(*app, out);
    else if (app->quit_ms > 0)
      m_.quit_after_locked(*app, app->quit_ms);
  }
  m_.deliver(std::move(out));
  return true;
}

std::optional<std::string> SimWorkspace::application_location(std::string_view bundle_id) {
  std::lock_guard lock(m_.mutex);
  if (bundle_id.empty()) return std::nullopt;
  for (auto& app : m_.apps) {
    // Only installed apps count, and the first one with that identifier gives the location.
    if (app.installed && app.bundle_id == bundle_id) return app.location;
  }
  return std::nullopt;
}

void SimWorkspace::open_application(std::string_view location) {
  Machine::Deliveries out;
  {
    std::lock_guard lock(m_.mutex);
    m_.record(fmt::format("app.open {}", location));
    // Launches the first installed app at that location and brings it to the front; with no match,
    // only the journal line is written.
    for (auto& app : m_.apps) {
      if (app.installed && app.location == location) {
        Pid pid = m_.launch_locked(app, out);
        m_.set_front_locked(pid);
        break;
      }
    }
  }
  m_.deliver(std::move(out));
}

Result<int> SimWorkspace::open(std::string_view path_or_address) {
  // Opens nothing: it journals the escaped text and reports 0.
  m_.record(fmt::format("open {}", journal_escape(path_or_address)));
  return 0;
}

std::vector<platform::Volume> SimWorkspace::mounted_volumes(bool skip_hidden) {
  std::lock_guard lock(m_.mutex);
  std::vector<platform::Volume> out;
  for (auto& v : m_.volumes) {
    if (skip_hidden && v.hidden) continue;
    out.push_back(v);
  }
  return out;
}

namespace {

// The names of `disk "..."` entries of a Finder eject script, unescaped.
std::vector<std::string> ejected_disks(std::string_view src) {
  std::vector<std::string> names;
  constexpr std::string_view head = "tell application \"Finder\" to eject ";
  // Only a script that starts with exactly this Finder eject head is read; any other script gives
  // no names.
  if (src.substr(0, head.size()) != head) return names;
  std::size_t i = head.size();
  while ((i = src.find("disk \"", i)) != std::string_view::npos) {
    // Skips the six characters of `disk "`; inside the name a backslash takes the next character
    // as it is, so disk "A\"B" yields A"B, and a name with no closing quote runs to the end.
    i += 6;
    std::string name;
    while (i < src.size() && src[i] != '"') {
      if (src[i] == '\\' && i + 1 < src.size()) ++i;
      name += src[i++];
    }
    names.push_back(std::move(name));
  }
  return names;
}

}  // namespace

std::optional<std::string> SimWorkspace::run_applescript(std::string_view source) {
  std::lock_guard lock(m_.mutex);
  m_.record(fmt::format("applescript {}", journal_escape(source)));
  // A configured error whose needle occurs in the source is returned before any eject, so such a
  // script removes no volume; the applescript line is journalled either way.
  for (auto& [needle, error] : m_.applescript_errors) {
    if (source.find(needle) != std::string_view::npos) return error;
  }
  for (auto& name : ejected_disks(source)) {
    // Each named disk removes only the first volume of that name and journals the eject; a name
    // with no volume is passed over, and the break keeps the erased iterator from being advanced.
    for (auto it = m_.volumes.begin(); it != m_.volumes.end(); ++it) {
      if (it->name == name) {
        m_.record(fmt::format("volume.eject {}", journal_escape(name)));
        m_.volumes.erase(it);
        break;
      }
    }
  }
  return std::nullopt;
}

void SimWorkspace::system_log(std::string_view line) { m_.record(fmt::format("nslog {}", journal_escape(line))); }

void SimWorkspace::on_launched(platform::NoticeHandler handler) {
  std::lock_guard lock(m_.mutex);
  // Handlers are appended in the order they are registered.
  m_.launched_handlers.push_back(std::move(handler));
}

void SimWorkspace::on_terminated(platform::NoticeHandler handler) {
  std::lock_guard lock(m_.mutex);
  m_.terminated_handlers.push_back(std::move(handler));
}

std::string SimWorkspace::resources_path() {
  std::lock_guard lock(m_.mutex);
  return m_.resources;
}

}  // namespace zimbrel::sim
