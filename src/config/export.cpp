#include "config/export.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <new>
#include <string>

#include "base/log.hpp"
#include "base/temp_file.hpp"
#include "base/unique_fd.hpp"
#include "config/builtin.hpp"
#include "config/file_io.hpp"
#include "config/json.hpp"
#include "config/literal_form.hpp"
#include "config/paths.hpp"
#include "platform/platform.hpp"

namespace zimbrel::config {

namespace {

std::atomic<ExportHook> hook{nullptr};

// Held for a whole export. Two exports at once in one folder would each find no configuration
// and take both "config.zon" and "config.json", the first of which then shadows the second;
// one at a time, the second finds the first's file and writes the default file instead.
std::mutex exporting;

Status step(ExportStep s) {
  const ExportHook h = hook.load(std::memory_order_acquire);
  return h ? h(s) : Status{};
}

// The names an export gives its text, by notation: the configuration's own, or the default
// file beside the user's configuration.
struct Names {
  const char* own;
  const char* fallback;
};
constexpr Names zon_names{"config.zon", "config_default.zon"};
constexpr Names json_names{"config.json", "config_default.json"};

Status check(int rc) { return rc == 0 ? Status{} : fail(error_from_errno(errno)); }

// Writes the text through the temporary file, in pieces, each a step of its own.
Status write_text(const base::TempFile& temp, std::string_view text) {
  constexpr std::size_t piece = 4096;
  while (!text.empty()) {
    const std::string_view part = text.substr(0, piece);
    if (auto st = step(ExportStep::write); !st) return st;
    if (auto st = file_io::write_all(temp.fd(), part); !st) return st;
    text.remove_prefix(part.size());
  }
  return {};
}

Status write_export(std::string_view dir, bool json, hotkeys::Bindings bindings) {
  const std::string path(dir);
  if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) return fail(error_from_errno(errno));
  base::UniqueFd folder;
  if (auto st = file_io::open_dir(dir, folder); !st) return st;
  const char* own = json ? json_names.own : zon_names.own;
  const char* fallback = json ? json_names.fallback : zon_names.fallback;
  // An export never makes a file that would shadow the user's configuration.
  const bool user_file = file_io::exists_in(folder, zon_names.own) || file_io::exists_in(folder, json_names.own);
  const std::string text = json ? json::write_hotkeys(bindings) : literal_writer::write_hotkeys(bindings);

  // What exports ended part-way left behind (their process gone) goes first.
  base::TempFile::remove_stale(folder.get(), {zon_names.own, zon_names.fallback, json_names.own, json_names.fallback});
  base::TempFile temp(folder.get(), user_file ? fallback : own);
  if (auto st = step(ExportStep::create); !st) return st;
  if (auto st = temp.create(); !st) return st;
  if (auto st = write_text(temp, text); !st) return st;
  if (auto st = step(ExportStep::flush); !st) return st;
  if (auto st = check(::fsync(temp.fd())); !st) return st;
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

void export_bindings(std::string_view dir, bool json, hotkeys::Bindings bindings) {
  Status st;
  try {
    const std::lock_guard one_at_a_time(exporting);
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
