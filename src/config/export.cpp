#include "config/export.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <new>
#include <string>

#include "base/log.hpp"
#include "config/builtin.hpp"
#include "config/file_io.hpp"
#include "config/json.hpp"
#include "config/literal_form.hpp"
#include "config/paths.hpp"
#include "platform/platform.hpp"

namespace zimbrel::config {

namespace {

std::atomic<ExportHook> hook{nullptr};

Status step(ExportStep s) {
  const ExportHook h = hook.load(std::memory_order_acquire);
  return h ? h(s) : Status{};
}

Status check(int rc) { return rc == 0 ? Status{} : fail(error_from_errno(errno)); }

// The export's text before it has its name: an unnamed file of the folder where the file
// system offers one (a process ended part-way leaves nothing behind), else a hidden file of a
// name of its own. Whatever is not placed is removed when the object goes.
class TempFile {
 public:
  TempFile(int folder, std::string_view target) : folder_(folder), target_(target) {}
  ~TempFile() {
    if (!name_.empty()) ::unlinkat(folder_, name_.c_str(), 0);
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  Status create() {
    if (auto st = step(ExportStep::create); !st) return st;
    fd_ = file_io::Fd(::openat(folder_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
    if (fd_.get() >= 0) return {};
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return fail(error_from_errno(errno));
    name_ = fresh_name();
    fd_ = file_io::Fd(::openat(folder_, name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (fd_.get() >= 0) return {};
    const int err = errno;
    name_.clear();
    return fail(error_from_errno(err));
  }

  Status write(std::string_view text) {
    constexpr std::size_t piece = 4096;
    while (!text.empty()) {
      const std::string_view part = text.substr(0, piece);
      if (auto st = step(ExportStep::write); !st) return st;
      if (auto st = file_io::write_all(fd_.get(), part); !st) return st;
      text.remove_prefix(part.size());
    }
    return {};
  }

  Status flush() {
    if (auto st = step(ExportStep::flush); !st) return st;
    return check(::fsync(fd_.get()));
  }

  // Gives the text the name `name` only while no entry has it; PathAlreadyExists otherwise.
  Status take(const char* name) {
    if (name_.empty()) {
      const std::string self = "/proc/self/fd/" + std::to_string(fd_.get());
      return check(::linkat(AT_FDCWD, self.c_str(), folder_, name, AT_SYMLINK_FOLLOW));
    }
    return check(::linkat(folder_, name_.c_str(), folder_, name, 0));
  }

  // Gives the text the name `name`, replacing in one step whatever had it.
  Status replace(const char* name) {
    if (name_.empty()) {
      std::string linked = fresh_name();
      const std::string self = "/proc/self/fd/" + std::to_string(fd_.get());
      if (auto st = check(::linkat(AT_FDCWD, self.c_str(), folder_, linked.c_str(), AT_SYMLINK_FOLLOW)); !st) return st;
      name_ = std::move(linked);
    }
    if (auto st = check(::renameat(folder_, name_.c_str(), folder_, name)); !st) return st;
    name_.clear();
    return {};
  }

 private:
  std::string fresh_name() const {
    static std::atomic<unsigned> counter{0};
    return "." + target_ + "." + std::to_string(::getpid()) + "." + std::to_string(counter.fetch_add(1)) + ".tmp";
  }

  int folder_;
  std::string target_;
  file_io::Fd fd_;
  std::string name_;  // the temporary name; empty for an unnamed file, or once placed
};

Status write_export(std::string_view dir, bool json, Bindings bindings) {
  const std::string path(dir);
  if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) return fail(error_from_errno(errno));
  file_io::Fd folder;
  if (auto st = file_io::open_dir(dir, folder); !st) return st;
  const char* own = json ? "config.json" : "config.zon";
  const char* fallback = json ? "config_default.json" : "config_default.zon";
  // An export never makes a file that would shadow the user's configuration.
  const bool user_file = file_io::exists_in(folder, "config.zon") || file_io::exists_in(folder, "config.json");
  const std::string text = json ? json::write_hotkeys(bindings) : literal_writer::write_hotkeys(bindings);

  TempFile temp(folder.get(), user_file ? fallback : own);
  if (auto st = temp.create(); !st) return st;
  if (auto st = temp.write(text); !st) return st;
  if (auto st = temp.flush(); !st) return st;
  if (auto st = step(ExportStep::place); !st) return st;
  Status placed = user_file ? fail(Error::PathAlreadyExists) : temp.take(own);
  // Taken in the meantime (by the user, or by another export): the default file, then.
  if (!placed && placed.error() == Error::PathAlreadyExists) placed = temp.replace(fallback);
  if (!placed) return placed;
  (void)::fsync(folder.get());  // the new name itself on disk; not every file system can say
  return {};
}

}  // namespace

void set_export_hook(ExportHook h) { hook.store(h, std::memory_order_release); }

void export_bindings(std::string_view dir, bool json, Bindings bindings) {
  Status st;
  try {
    st = write_export(dir, json, bindings);
  } catch (const std::bad_alloc&) {
    st = fail(Error::OutOfMemory);
  }
  if (!st) log::failed("export failed: ", st.error());
}

void export_config(bool json) { export_bindings(config_dir(), json, builtin_bindings()); }

void open_config() {
  struct stat st;
  const std::string_view zon = config_zon();
  const bool has_zon = !zon.empty() && ::lstat(zon.data(), &st) == 0;
  (void)platform::get().workspace.open(has_zon ? zon : config_json());
}

}  // namespace zimbrel::config
