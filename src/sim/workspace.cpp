// SimDesktop: the workspace port.
#include <fmt/format.h>

#include "sim/desktop.hpp"

namespace zimbrel::sim {

using platform::Pid;

std::optional<platform::RunningApp> SimDesktop::frontmost() {
  std::lock_guard lock(mutex_);
  App* app = app_by_pid_locked(front_);
  if (app == nullptr) return std::nullopt;
  return running_app_locked(*app);
}

std::vector<platform::RunningApp> SimDesktop::running(std::string_view bundle_id) {
  std::lock_guard lock(mutex_);
  std::vector<platform::RunningApp> out;
  if (bundle_id.empty()) return out;
  for (auto& app : apps_) {
    if (app.running && app.bundle_id == bundle_id) out.push_back(running_app_locked(app));
  }
  return out;
}

std::vector<platform::RunningApp> SimDesktop::running_all() {
  std::lock_guard lock(mutex_);
  std::vector<platform::RunningApp> out;
  for (auto& app : apps_) {
    if (app.running) out.push_back(running_app_locked(app));
  }
  return out;
}

bool SimDesktop::alive(Pid pid) {
  std::lock_guard lock(mutex_);
  return app_by_pid_locked(pid) != nullptr;
}

bool SimDesktop::activate(Pid pid, bool all_windows) {
  Deliveries out;
  {
    std::lock_guard lock(mutex_);
    App* app = app_by_pid_locked(pid);
    if (app == nullptr) return false;
    journal(fmt::format("app.activate {} pid={}{}", app->bundle_id, pid, all_windows ? " all_windows" : ""));
    set_front_locked(pid, out);
  }
  deliver(std::move(out));
  return true;
}

bool SimDesktop::terminate(Pid pid) {
  Deliveries out;
  {
    std::lock_guard lock(mutex_);
    App* app = app_by_pid_locked(pid);
    if (app == nullptr) return false;
    journal(fmt::format("app.terminate {} pid={}", app->bundle_id, pid));
    quit_locked(*app, out);
  }
  deliver(std::move(out));
  return true;
}

std::optional<std::string> SimDesktop::application_location(std::string_view bundle_id) {
  std::lock_guard lock(mutex_);
  if (bundle_id.empty()) return std::nullopt;
  for (auto& app : apps_) {
    if (app.installed && app.bundle_id == bundle_id) return app.location;
  }
  return std::nullopt;
}

void SimDesktop::open_application(std::string_view location) {
  Deliveries out;
  {
    std::lock_guard lock(mutex_);
    journal(fmt::format("app.open {}", location));
    for (auto& app : apps_) {
      if (app.installed && app.location == location) {
        Pid pid = launch_locked(app, out);
        set_front_locked(pid, out);
        break;
      }
    }
  }
  deliver(std::move(out));
}

Result<int> SimDesktop::open(std::string_view path_or_address) {
  journal(fmt::format("open {}", journal_escape(path_or_address)));
  return 0;
}

std::vector<platform::Volume> SimDesktop::mounted_volumes(bool skip_hidden) {
  std::lock_guard lock(mutex_);
  std::vector<platform::Volume> out;
  for (auto& v : volumes_) {
    if (skip_hidden && v.volume.hidden) continue;
    out.push_back(v.volume);
  }
  return out;
}

namespace {

// The names of `disk "..."` entries of a Finder eject script, unescaped.
std::vector<std::string> ejected_disks(std::string_view src) {
  std::vector<std::string> names;
  constexpr std::string_view head = "tell application \"Finder\" to eject ";
  if (src.substr(0, head.size()) != head) return names;
  std::size_t i = head.size();
  while ((i = src.find("disk \"", i)) != std::string_view::npos) {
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

std::optional<std::string> SimDesktop::run_applescript(std::string_view source) {
  std::lock_guard lock(mutex_);
  journal(fmt::format("applescript {}", journal_escape(source)));
  for (auto& [needle, error] : applescript_errors_) {
    if (source.find(needle) != std::string_view::npos) return error;
  }
  for (auto& name : ejected_disks(source)) {
    for (auto it = volumes_.begin(); it != volumes_.end(); ++it) {
      if (it->volume.name == name) {
        journal(fmt::format("volume.eject {}", journal_escape(name)));
        volumes_.erase(it);
        break;
      }
    }
  }
  return std::nullopt;
}

void SimDesktop::system_log(std::string_view line) { journal(fmt::format("nslog {}", journal_escape(line))); }

void SimDesktop::on_launched(platform::NoticeHandler handler) {
  std::lock_guard lock(mutex_);
  launched_handlers_.push_back(std::move(handler));
}

void SimDesktop::on_terminated(platform::NoticeHandler handler) {
  std::lock_guard lock(mutex_);
  terminated_handlers_.push_back(std::move(handler));
}

std::string SimDesktop::resources_path() {
  std::lock_guard lock(mutex_);
  return resources_;
}

std::optional<std::string> SimDesktop::secret(int which) {
  std::lock_guard lock(mutex_);
  if (which < 1 || which > 2) return std::nullopt;
  return secrets_[which - 1];
}

}  // namespace zimbrel::sim
