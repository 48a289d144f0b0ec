#include "config/export.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "config/builtin.hpp"
#include "config/file_io.hpp"
#include "config/json.hpp"
#include "config/literal_form.hpp"
#include "config/paths.hpp"
#include "platform/platform.hpp"

namespace zimbrel::config {

void export_bindings(std::string_view dir, bool json, Bindings bindings) {
  const std::string path(dir);
  if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) return;
  file_io::Fd folder;
  if (!file_io::open_dir(dir, folder)) return;
  const char* name = json ? "config.json" : "config.zon";
  if (file_io::exists_in(folder, name)) name = json ? "config_default.json" : "config_default.zon";
  file_io::Fd file(::openat(folder.get(), name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (file.get() < 0) return;
  try {
    const std::string text = json ? json::write_hotkeys(bindings) : literal_writer::write_hotkeys(bindings);
    (void)file_io::write_all(file.get(), text);
  } catch (const std::bad_alloc&) {
  }
}

void export_config(bool json) { export_bindings(config_dir(), json, builtin_bindings()); }

void open_config() {
  struct stat st;
  const std::string_view zon = config_zon();
  const bool has_zon = !zon.empty() && ::lstat(zon.data(), &st) == 0;
  (void)platform::get().workspace.open(has_zon ? zon : config_json());
}

}  // namespace zimbrel::config
