#include "library_file.hpp"

#include <dlfcn.h>

#include <string>

// Where the search path dlopen takes can be asked (dlinfo's RTLD_DI_SERINFO), the file is
// found and checked before it is loaded; elsewhere it is opened by name.
#if defined(__ELF__) && (defined(__GLIBC__) || defined(RTLD_DI_SERINFO))
#define PTSL_CHECK_LIBRARY_FILE 1
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>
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

// What this build is, and so what a library it loads must be.
constexpr unsigned char own_class = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
constexpr unsigned char own_data = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB;
#if defined(__x86_64__)
constexpr unsigned own_machine = EM_X86_64;
#elif defined(__aarch64__)
constexpr unsigned own_machine = EM_AARCH64;
#elif defined(__i386__)
constexpr unsigned own_machine = EM_386;
#elif defined(__arm__)
constexpr unsigned own_machine = EM_ARM;
#elif defined(__riscv)
constexpr unsigned own_machine = EM_RISCV;
#elif defined(__powerpc64__)
constexpr unsigned own_machine = EM_PPC64;
#elif defined(__powerpc__)
constexpr unsigned own_machine = EM_PPC;
#elif defined(__s390x__)
constexpr unsigned own_machine = EM_S390;
#elif defined(__loongarch__)
constexpr unsigned own_machine = EM_LOONGARCH;
#elif defined(__mips__)
constexpr unsigned own_machine = EM_MIPS;
#else
#error "name this machine's ELF machine number (e_machine in <elf.h>) here"
#endif

std::string errno_text(int error) { return std::strerror(error); }

// Reads up to `n` bytes at `offset`: how many it got, or -1 (errno set).
ssize_t read_at(int fd, void* to, std::size_t n, std::uint64_t offset) {
  std::size_t got = 0;
  while (got < n) {
    const ssize_t r = ::pread(fd, static_cast<char*>(to) + got, n - got, static_cast<off_t>(offset + got));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return -1;
    if (r == 0) break;
    got += static_cast<std::size_t>(r);
  }
  return static_cast<ssize_t>(got);
}

// Whether the `count` pieces of `each` bytes from `offset` on lie within a file of `size`
// bytes; `end` is where they end (saturated), for the message when they do not.
bool within(std::uint64_t offset, std::uint64_t count, std::uint64_t each, std::uint64_t size, std::uint64_t& end) {
  const std::uint64_t length = each != 0 && count > UINT64_MAX / each ? UINT64_MAX : count * each;
  end = offset > UINT64_MAX - length ? UINT64_MAX : offset + length;
  return end <= size;
}

std::string cut_short(std::uint64_t size, const std::string& what, std::uint64_t end) {
  return "cut short: " + std::to_string(size) + " bytes, but " + what + " ends at byte " + std::to_string(end);
}

// Why the open file is not an ELF shared library of this machine that lies whole within the
// file; empty when it is one. dlopen reads the program headers and maps each segment from the
// file, and a page of a segment past the file's end faults when it is read. The section
// headers, which dlopen does not read, are where linkers put them, at the very end, so a file
// cut short anywhere is seen.
std::string elf_fault(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return "cannot be examined: " + errno_text(errno);
  if (!S_ISREG(st.st_mode)) return "not a regular file";
  const auto size = static_cast<std::uint64_t>(st.st_size);
  if (size == 0) return "an empty file";

  ElfW(Ehdr) header{};
  const ssize_t got = read_at(fd, &header, sizeof header, 0);
  if (got < 0) return "cannot be read: " + errno_text(errno);
  if (static_cast<std::size_t>(got) < SELFMAG || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0)
    return "not an ELF file";
  if (static_cast<std::size_t>(got) < EI_NIDENT) return cut_short(size, "its ELF identification", EI_NIDENT);
  if (header.e_ident[EI_CLASS] != own_class)
    return own_class == ELFCLASS64 ? "an ELF file of 32 bits, not 64" : "an ELF file of 64 bits, not 32";
  if (header.e_ident[EI_DATA] != own_data)
    return own_data == ELFDATA2LSB ? "an ELF file of big-endian byte order, not little-endian"
                                   : "an ELF file of little-endian byte order, not big-endian";
  if (static_cast<std::size_t>(got) < sizeof header) return cut_short(size, "its ELF header", sizeof header);
  if (header.e_ident[EI_VERSION] != EV_CURRENT || header.e_version != EV_CURRENT)
    return "an ELF file of version " + std::to_string(header.e_version) + ", not " + std::to_string(EV_CURRENT);
  if (header.e_machine != own_machine)
    return "built for another machine (ELF machine " + std::to_string(header.e_machine) + ", this one is " +
           std::to_string(own_machine) + ")";
  if (header.e_type != ET_DYN) return "not a shared library (ELF type " + std::to_string(header.e_type) + ")";

  if (header.e_phnum == 0) return "an ELF file without program headers";
  if (header.e_phentsize != sizeof(ElfW(Phdr)))
    return "program headers of " + std::to_string(header.e_phentsize) + " bytes, not " +
           std::to_string(sizeof(ElfW(Phdr)));
  std::uint64_t end = 0;
  if (!within(header.e_phoff, header.e_phnum, header.e_phentsize, size, end))
    return cut_short(size, "its program header table", end);
  std::vector<ElfW(Phdr)> segments(header.e_phnum);
  const std::size_t table = segments.size() * sizeof(ElfW(Phdr));
  const ssize_t got_table = read_at(fd, segments.data(), table, header.e_phoff);
  if (got_table < 0) return "cannot be read: " + errno_text(errno);
  if (static_cast<std::size_t>(got_table) < table)
    return cut_short(size, "its program header table", header.e_phoff + table);
  for (std::size_t i = 0; i < segments.size(); ++i) {
    const ElfW(Phdr)& s = segments[i];
    if (s.p_filesz != 0 && !within(s.p_offset, s.p_filesz, 1, size, end))
      return cut_short(size, "its segment " + std::to_string(i) + (s.p_type == PT_LOAD ? " (loaded)" : ""), end);
  }

  // The section headers: when there are more than fit in e_shnum, the count is in the first
  // one, which must be there all the same.
  if (header.e_shoff != 0) {
    const std::uint64_t count = header.e_shnum != 0 ? header.e_shnum : 1;
    if (!within(header.e_shoff, count, header.e_shentsize, size, end))
      return cut_short(size, "its section header table", end);
  }
  return {};
}

// The folders dlopen searches for a file name when called from this program's code, in its
// order: the old-style run path, LD_LIBRARY_PATH, the run path, the system's folders. (The
// system's cache of libraries, asked before the system's folders, is not among them.) The
// code that calls dlopen here is linked into the program, so the program's search path is the
// one dlopen takes.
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

void replace_all(std::string& text, const std::string& from, const std::string& to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// Checks the file open as `fd` (found at `path`) and loads it.
std::expected<Opened, std::string> load_checked(int fd, const std::string& path, int flags) {
  if (std::string fault = elf_fault(fd); !fault.empty()) return std::unexpected(path + ": " + fault);
  // The descriptor checked is what is loaded, where the system can name it, so a file renamed
  // into the path's place meanwhile is not loaded unchecked. What no check can guard against
  // is this same file written over in place (as `cmake --install` does), between the check and
  // the load or at any time after it.
  const std::string checked = "/proc/self/fd/" + std::to_string(fd);
  const std::string& file = ::access(checked.c_str(), F_OK) == 0 ? checked : path;
  void* handle = ::dlopen(file.c_str(), flags);
  if (handle == nullptr) {
    std::string why = dl_error();
    replace_all(why, checked, path);
    return std::unexpected(why);
  }
  return Opened{handle, path};
}

std::expected<Opened, std::string> open_checked(const char* name, int flags) {
  // Loaded already, by a program that links the library: it is what dlopen would hand back.
  if (void* handle = ::dlopen(name, flags | RTLD_NOLOAD)) return Opened{handle, name};
  (void)::dlerror();  // not loaded: no error of ours

  // The file dlopen would take: a path as it stands, a file name in the first folder that
  // has it.
  std::vector<std::string> candidates;
  if (std::strchr(name, '/') != nullptr)
    candidates.emplace_back(name);
  else
    for (const std::string& folder : search_folders()) candidates.push_back(folder + "/" + name);
  for (const std::string& path : candidates) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      if (errno == ENOENT || errno == ENOTDIR) continue;
      return std::unexpected(path + ": " + errno_text(errno));
    }
    auto opened = load_checked(fd, path, flags);
    ::close(fd);
    return opened;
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
