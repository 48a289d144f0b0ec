#include "event_tap/socket/plugin.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "base/log.hpp"
#include "base/path.hpp"

namespace zimbrel::event_tap::socket {

namespace {

// Creates `path` and every missing folder above it; errors are left to the caller's next step.
void make_folders(const std::string& path) {
  for (std::size_t i = 1; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/') {
      std::string prefix = path.substr(0, i);
      ::mkdir(prefix.c_str(), 0777);
    }
  }
}

// Removes the entry `name` of the folder `dir` and, when it is a folder, everything below it.
// A symbolic link is removed itself and never followed. Errors are passed over.
void remove_tree(int dir, const char* name) {
  struct stat st {};
  if (::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return;
  if (!S_ISDIR(st.st_mode)) {
    ::unlinkat(dir, name, 0);
    return;
  }
  int sub = ::openat(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (sub >= 0) {
    if (DIR* d = ::fdopendir(sub)) {
      std::vector<std::string> names;
      while (dirent* e = ::readdir(d)) {
        std::string_view n = e->d_name;
        if (n != "." && n != "..") names.emplace_back(n);
      }
      for (const std::string& n : names) remove_tree(::dirfd(d), n.c_str());
      ::closedir(d);
    } else {
      ::close(sub);
    }
  }
  ::unlinkat(dir, name, AT_REMOVEDIR);
}

}  // namespace

std::optional<std::string_view> parent_folder(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return std::nullopt;
  if (path == "/") return std::nullopt;
  std::string_view parent = path.substr(0, slash);
  while (parent.size() > 1 && parent.back() == '/') parent.remove_suffix(1);
  if (parent.empty()) return std::string_view{"/"};
  return parent;
}

void install_plugin_from(std::string_view source_view, std::string_view config_dir) {
  try {
    std::string source{source_view};
    struct stat st {};
    if (::stat(source.c_str(), &st) != 0) {
      log::write("streamdeck: plugin source not found\n");
      return;
    }
    std::optional<std::string_view> support = parent_folder(config_dir);
    if (!support) return;
    std::string plugins = base::join_path({*support, "com.elgato.StreamDeck", "Plugins"});
    make_folders(plugins);

    int dir = ::open(plugins.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return;
    std::string name{plugin_name};
    remove_tree(dir, name.c_str());
    if (::symlinkat(source.c_str(), dir, name.c_str()) != 0) {
      log::failed("streamdeck: install failed: ", error_from_errno(errno));
    } else {
      log::print("streamdeck: plugin installed -> {}\n", source);
    }
    ::close(dir);
  } catch (const std::bad_alloc&) {
    // Out of memory building the paths: the installer ends without a message.
  }
}

}  // namespace zimbrel::event_tap::socket
