/*
 * Creates a file that is written first and placed under its destination name afterwards. `create`
 * takes an unnamed file when asked for and available, else a hidden name from `fresh_name`, kept
 * in `name_`, which the destructor unlinks if still set. `take` links to a free name, `replace`
 * renames over any, and `remove_stale` clears hidden names whose process is gone.
 */
#include "base/temp_file.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>

#include "base/os/unnamed_file.hpp"

namespace zimbrel::base {

namespace {

Status check(int err) { return err == 0 ? Status{} : fail(error_from_errno(err)); }

constexpr std::string_view suffix = ".tmp";

// The process id of a hidden name for `target` (".<target>.<pid>.<n>.tmp"); 0 for any other
// name.
pid_t owner_of(std::string_view name, std::string_view target) {
  if (!name.starts_with('.')) return 0;
  name.remove_prefix(1);
  // The target must be followed by a dot, so target "cfg" does not claim ".cfg2.1.0.tmp";
  // ".cfg.123.4.tmp" gives 123.
  if (!name.starts_with(target) || !name.substr(target.size()).starts_with('.')) return 0;
  name.remove_prefix(target.size() + 1);
  if (!name.ends_with(suffix)) return 0;
  name.remove_suffix(suffix.size());
  const std::size_t dot = name.find('.');
  if (dot == std::string_view::npos) return 0;
  const std::string_view pid_text = name.substr(0, dot), count = name.substr(dot + 1);
  auto all_digits = [](std::string_view s) {
    return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
  };
  if (!all_digits(pid_text) || !all_digits(count)) return 0;
  pid_t pid = 0;
  const auto [end, ec] = std::from_chars(pid_text.data(), pid_text.data() + pid_text.size(), pid);
  return ec == std::errc{} && pid > 0 ? pid : 0;
}

// Signal 0 only probes: ESRCH means no such process, while EPERM (alive, someone else's) counts as
// alive.
bool ended(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

}  // namespace

TempFile::TempFile(int folder, std::string_view target, Form form) : folder_(folder), target_(target), form_(form) {}

TempFile::~TempFile() {
  if (!name_.empty()) ::unlinkat(folder_, name_.c_str(), 0);
}

Status TempFile::create() {
  if (form_ == Form::unnamed) {
    fd_.reset(os::open_unnamed(folder_));
    if (fd_) return {};
    // Only a missing facility falls through to the hidden file; any other error is returned.
    if (errno != EOPNOTSUPP) return check(errno);
  }
  std::string name = fresh_name();
  // O_EXCL refuses a name already present, so another writer's file is never reused.
  fd_.reset(::openat(folder_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  if (!fd_) return check(errno);
  name_ = std::move(name);
  return {};
}

Status TempFile::take(const char* name) {
  if (name_.empty()) return check(os::name_unnamed(fd_.get(), folder_, name));
  // `name_` stays set, so the destructor removes the hidden name and leaves the file under `name`
  // alone.
  return check(::linkat(folder_, name_.c_str(), folder_, name, 0) == 0 ? 0 : errno);
}

Status TempFile::replace(const char* name) {
  if (name_.empty()) {
    // An unnamed file can only be linked to a free name: a hidden one first, renamed after.
    std::string linked = fresh_name();
    if (auto st = check(os::name_unnamed(fd_.get(), folder_, linked.c_str())); !st) return st;
    name_ = std::move(linked);
  }
  // The rename replaces any entry at `name` in one step; a failure leaves the hidden name for the
  // destructor.
  if (::renameat(folder_, name_.c_str(), folder_, name) != 0) return check(errno);
  name_.clear();
  return {};
}

std::string TempFile::fresh_name() const {
  // Shared by every object in the process, so two files for one target in one process never share
  // a name.
  static std::atomic<unsigned> counter{0};
  return "." + target_ + "." + std::to_string(::getpid()) + "." + std::to_string(counter.fetch_add(1)) +
         std::string(suffix);
}

void TempFile::remove_stale(int folder, std::initializer_list<std::string_view> targets) {
  const int listed = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listed < 0) return;
  DIR* dir = ::fdopendir(listed);
  if (dir == nullptr) {
    ::close(listed);
    return;
  }
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    for (const std::string_view target : targets) {
      const pid_t pid = owner_of(name, target);
      if (pid == 0) continue;
      if (ended(pid)) ::unlinkat(folder, entry->d_name, 0);
      // Only the first target that matches is tried, and a live owner's file is kept.
      break;
    }
  }
  ::closedir(dir);
}

}  // namespace zimbrel::base
