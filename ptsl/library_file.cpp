#include "library_file.hpp"

#include <dlfcn.h>

#include <string>

// Where the search path dlopen takes can be asked (dlinfo's RTLD_DI_SERINFO), the file is
// found and checked before it is loaded; elsewhere it is opened by name.
#if defined(__ELF__) && (defined(__GLIBC__) || defined(RTLD_DI_SERINFO))
#define PTSL_CHECK_LIBRARY_FILE 1
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <optional>
#include <vector>

#include "base/unique_fd.hpp"
#include "library_check.hpp"
#else
#define PTSL_CHECK_LIBRARY_FILE 0
#endif

namespace ptsl::lazy {
namespace {

std::string dl_error() {
  const char* why = ::dlerror();
  return why != nullptr ? why : "unknown reason";
}

std::expected<Opened, std::string> open_by_name(const char* name, int flags) {
  void* handle = ::dlopen(name, flags);
  if (handle == nullptr) return std::unexpected(dl_error());
  return Opened{handle, name};
}

#if PTSL_CHECK_LIBRARY_FILE

using zimbrel::base::UniqueFd;

std::string errno_text(int error) { return std::strerror(error); }

// The folders dlopen searches for a file name when called from this program's code, in its
// order: the old-style run path, LD_LIBRARY_PATH, the run path, the system's folders. (The
// subfolders dlopen looks in first within each, and the system's cache of libraries, asked
// before the system's folders, are not among them.) The code that calls dlopen here is linked
// into the program, so the program's search path is the one dlopen takes.
std::vector<std::string> search_folders() {
  std::vector<std::string> folders;
  void* program = ::dlopen(nullptr, RTLD_LAZY);
  if (program == nullptr) return folders;
  Dl_serinfo sizes{};
  if (::dlinfo(program, RTLD_DI_SERINFOSIZE, &sizes) == 0 && sizes.dls_size >= sizeof(Dl_serinfo)) {
    std::vector<std::max_align_t> storage(sizes.dls_size / sizeof(std::max_align_t) + 1);
    auto* info = reinterpret_cast<Dl_serinfo*>(storage.data());
    if (::dlinfo(program, RTLD_DI_SERINFOSIZE, info) == 0 && ::dlinfo(program, RTLD_DI_SERINFO, info) == 0) {
      const Dl_serpath* paths = info->dls_serpath;
      for (unsigned i = 0; i < info->dls_cnt; ++i) folders.emplace_back(paths[i].dls_name);
    }
  }
  ::dlclose(program);
  return folders;
}

// What a file that is not a regular one is, for the message.
std::string not_regular(mode_t mode) {
  const char* kind = S_ISFIFO(mode)   ? "a FIFO"
                     : S_ISDIR(mode)  ? "a folder"
                     : S_ISCHR(mode)  ? "a character device"
                     : S_ISBLK(mode)  ? "a block device"
                     : S_ISSOCK(mode) ? "a socket"
                                      : "of an unknown kind";
  return std::string("not a regular file (") + kind + ")";
}

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Whether `path` names the file `file` is (looked at, not opened).
bool names_file(const char* path, const struct stat& file) {
  struct stat st {};
  return ::stat(path, &st) == 0 && same_file(st, file);
}

// The name in the loader's list of the object this process has loaded from `file`, if it has
// one (a program that links the library). Found by the files the names stand for, so that
// nothing is opened.
std::optional<std::string> loaded_from(const struct stat& file) {
  struct Search {
    const struct stat* file;
    const char* name = nullptr;
  } search{&file};
  ::dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* data) {
        auto* s = static_cast<Search*>(data);
        if (info->dlpi_name == nullptr || info->dlpi_name[0] == '\0' || !names_file(info->dlpi_name, *s->file))
          return 0;
        s->name = info->dlpi_name;
        return 1;
      },
      &search);
  if (search.name == nullptr) return std::nullopt;
  return search.name;
}

// Loads the file open as `fd`, found at `path`, once it has passed the check.
std::expected<Opened, std::string> load_checked(const UniqueFd& fd, const std::string& path, int flags) {
  const auto refused = [&](const std::string& why) { return std::unexpected(path + ": " + why); };
  // Its kind first: nothing reads a FIFO or a device, which could block the caller for good.
  struct stat file {};
  if (::fstat(fd.get(), &file) != 0) return refused("cannot be examined: " + errno_text(errno));
  if (!S_ISREG(file.st_mode)) return refused(not_regular(file.st_mode));

  // Loaded already, by a program that links the library: it is what dlopen would hand back.
  if (const auto name = loaded_from(file))
    if (void* handle = ::dlopen(name->c_str(), flags | RTLD_NOLOAD)) return Opened{handle, *name};

  if (std::string fault = library_fault(fd.get()); !fault.empty()) return refused(fault);
  // Loaded by its path, so that the loader's list (and so dladdr, debuggers and the crash
  // report) names the real file; the path is looked at before and after, so that a file put in
  // the checked one's place meanwhile is not kept. Only a file put there and taken away again
  // between those looks goes unseen.
  if (!names_file(path.c_str(), file)) return refused("replaced while it was checked");
  void* handle = ::dlopen(path.c_str(), flags);
  if (handle == nullptr) return std::unexpected(dl_error());
  link_map* map = nullptr;
  if (::dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr || !names_file(map->l_name, file)) {
    ::dlclose(handle);
    return refused("replaced while it was loaded");
  }
  return Opened{handle, path};
}

std::expected<Opened, std::string> open_checked(const char* name, int flags) {
  // The file dlopen would take from those folders: a path as it stands, a file name in the
  // first folder that has it.
  std::vector<std::string> candidates;
  if (std::strchr(name, '/') != nullptr)
    candidates.emplace_back(name);
  else
    for (const std::string& folder : search_folders()) candidates.push_back(folder + "/" + name);
  for (const std::string& path : candidates) {
    // Opened without blocking: a FIFO without a writer would hold open() until one comes.
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!fd) {
      const int error = errno;
      if (error == ENOENT || error == ENOTDIR) continue;
      // A kind that open refuses (a socket) is named as the kinds refused once open are.
      if (struct stat st{}; ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return std::unexpected(path + ": " + not_regular(st.st_mode));
      return std::unexpected(path + ": " + errno_text(error));
    }
    return load_checked(fd, path, flags);
  }
  // In none of them: dlopen says it is missing, or finds it in the system's cache of
  // libraries (ldconfig's, which lists the system's own folders).
  return open_by_name(name, flags);
}

#endif

}  // namespace

std::expected<Opened, std::string> open_library_file(const char* name, int flags) {
#if PTSL_CHECK_LIBRARY_FILE
  return open_checked(name, flags);
#else
  return open_by_name(name, flags);
#endif
}

}  // namespace ptsl::lazy
