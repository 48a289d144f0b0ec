// `cmake --install` of this build into a fresh prefix: the daemon and its tools in bin/, the
// transport library in lib/, and all of them working from there with the build folder out of
// reach. The installed files name no folder of the build in their run paths, each tool starts
// and answers, and the installed daemon's first Pro Tools command reaches the scripting service
// (the installed ptsl-fake-server on the production port); so does that of the build's daemon
// copied elsewhere with the library beside it.
//
// No program or library, installed or in the build tree, has a run path with an empty entry
// (the folder the user stands in) or a relative one that does not start at its own folder: a
// library of a program's name in the current folder is not loaded.
//
// The build folder is put out of reach by running the installed programs in a mount namespace
// of their own in which an empty file system covers it (unshare(1), as an unprivileged user
// through a user namespace, or as root). Where this machine allows neither, they run with the
// build folder in place, which the test says; the run paths' check still holds there.
#include <elf.h>
#include <gtest/gtest.h>
#include <link.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <expected>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "support/daemon.hpp"
#include "support/files.hpp"

namespace zimbrel::test {
namespace {

using Args = std::vector<std::string>;

const std::string build_dir = ZIMBREL_BUILD_DIR;
const std::string source_dir = ZIMBREL_SOURCE_DIR;

Args operator+(Args a, const Args& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Starts a command (a program and its arguments).
std::expected<std::unique_ptr<Program>, std::string> start(const Args& command, const Env& env,
                                                           const std::string& stdout_path = {}) {
  return Program::start(command.front(), env, Args(command.begin() + 1, command.end()), stdout_path);
}

// Runs a command to its end: its exit status (empty past the bound), standard output and error.
struct Ran {
  std::optional<int> status;
  std::string out;
  std::string err;
};
Ran run(const TempHome& scratch, const Args& command) {
  const std::string out = scratch.path() + "/out.txt";
  auto started = start(command, base_env(scratch.path()), out);
  if (!started) return {std::nullopt, "", started.error()};
  Ran ran;
  ran.status = (*started)->wait_exit(120s);
  ran.err = (*started)->stderr_text();
  ran.out = read_file(out);
  return ran;
}

// A shell script; the arguments after it are its $0, $1, ...
Args shell(const std::string& script) { return {"/bin/sh", "-c", script}; }

// The first bytes of a file (fewer when it is shorter).
std::string read_head(const std::filesystem::path& path, std::size_t n = 64) {
  std::ifstream in(path, std::ios::binary);
  std::string head(n, '\0');
  in.read(head.data(), static_cast<std::streamsize>(n));
  head.resize(static_cast<std::size_t>(in.gcount()));
  return head;
}

// The programs and shared libraries under a folder (object files and archives are not loaded).
Args programs_and_libraries(const std::filesystem::path& root) {
  Args found;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file() || entry.is_symlink()) continue;
    const std::string head = read_head(entry.path(), sizeof(ElfW(Ehdr)));
    ElfW(Ehdr) header{};
    if (head.size() < sizeof header) continue;
    std::memcpy(&header, head.data(), sizeof header);
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 && (header.e_type == ET_EXEC || header.e_type == ET_DYN))
      found.push_back(entry.path().string());
  }
  std::sort(found.begin(), found.end());
  return found;
}

// What is wrong with the run paths of these files, one line each: an empty entry (the current
// folder), a relative entry that does not start at the file's own folder, and, for installed
// files, any entry that does not (an absolute one names a folder of the build).
std::string run_path_faults(const TempHome& scratch, const Args& files, bool installed) {
  const Ran dynamic =
      run(scratch, shell("for f; do echo \"File: $f\"; readelf -d \"$f\" || exit 1; done") + Args{"-"} + files);
  if (dynamic.status != 0) return "readelf failed: " + dynamic.err;
  std::string faults;
  std::string file;
  std::istringstream lines(dynamic.out);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("File: ")) file = line.substr(6);
    for (std::string_view kind : {"Library runpath: [", "Library rpath: ["}) {
      const auto at = line.find(kind);
      if (at == std::string::npos) continue;
      const auto from = at + kind.size();
      const std::string paths = line.substr(from, line.rfind(']') - from);
      std::istringstream entries(paths + ":");  // getline drops a last empty entry
      for (std::string entry; std::getline(entries, entry, ':');) {
        const bool from_origin = entry == "$ORIGIN" || entry.starts_with("$ORIGIN/") || entry == "${ORIGIN}" ||
                                 entry.starts_with("${ORIGIN}/");
        if (entry.empty())
          faults += file + ": an empty entry in [" + paths + "]\n";
        else if (!from_origin && (installed || !entry.starts_with("/")))
          faults += file + ": the entry \"" + entry + "\" in [" + paths + "]\n";
      }
    }
  }
  return faults;
}

// A command that runs a program (given after it) in a mount namespace of its own where empty
// file systems cover the build folder and the sources, in the root folder; empty when this
// machine allows no such namespace. (The build folder may lie inside the sources, and is then
// covered with them.)
Args hiding(const TempHome& scratch) {
  for (const char* how : {"--user --map-root-user --mount", "--mount"}) {
    const Args launcher = shell(std::string("exec unshare ") + how +
                                " --propagation private -- /bin/sh -c "
                                "'for d in \"$0\" \"$1\"; do if [ -e \"$d\" ]; then mount -t tmpfs hidden \"$d\" "
                                "|| exit 1; fi; done; shift; cd / && exec \"$@\"' \"$0\" \"$@\"") +
                          Args{source_dir, build_dir};
    const Ran probe = run(scratch, launcher + shell("test ! -e \"$0\" && test ! -e \"$1\"") +
                                       Args{build_dir + "/CMakeCache.txt", source_dir + "/CMakeLists.txt"});
    if (probe.status == 0) return launcher;
  }
  return {};
}

// The suppressions LeakSanitizer reads (tests/lsan.supp, named in LSAN_OPTIONS) are hidden with
// the sources: a daemon started in the namespace reads a copy in `scratch`.
void suppressions_within_reach(Daemon& d, const TempHome& scratch) {
  const std::string file = source_dir + "/tests/lsan.supp";
  const auto options = d.env.find("LSAN_OPTIONS");
  const std::size_t at = options == d.env.end() ? std::string::npos : options->second.find(file);
  if (at == std::string::npos) return;
  const std::string copy = scratch.path() + "/lsan.supp";
  std::filesystem::copy_file(file, copy, std::filesystem::copy_options::overwrite_existing);
  options->second.replace(at, file.size(), copy);
}

TEST(Install, TheInstalledDaemonToolsAndLibraryWorkWithTheBuildFolderOutOfReach) {
  TempHome prefix;
  TempHome scratch;
  const Ran installed = run(scratch, Args{CMAKE_COMMAND, "--install", build_dir, "--prefix", prefix.path()});
  ASSERT_EQ(installed.status, 0) << installed.out << installed.err;

  // What goes where: the programs in bin/, the library in lib/.
  const std::string bin = prefix.path() + "/" ZIMBREL_INSTALL_BINDIR "/";
  const Args tools = {"zimbrel-desktop", "zimbrel-config", "zimbrel-schema", "ptsl-send", "ptsl-fake-server"};
  Args files = {prefix.path() + "/" ZIMBREL_INSTALL_LIBDIR "/libptsl.so", bin + "zimbrel"};
  for (const std::string& tool : tools) files.push_back(bin + tool);
  for (const std::string& file : files) {
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0) << file << " is not installed\n" << installed.out;
  }

  // The run paths, where there is one: those of the installed files start from the file's own
  // folder, every entry; those of the build tree have no empty entry, nor a relative one that
  // starts anywhere else.
  const Args installed_files = programs_and_libraries(prefix.path());
  EXPECT_EQ(installed_files.size(), files.size()) << testing::PrintToString(installed_files);
  EXPECT_EQ(run_path_faults(scratch, installed_files, true), "");
  const Args built_files = programs_and_libraries(build_dir);
  EXPECT_GE(built_files.size(), files.size());
  EXPECT_EQ(run_path_faults(scratch, built_files, false), "");

  // So a library of the name of one the programs need, in the folder the user stands in, is not
  // loaded: neither by those of the build tree nor by the installed ones.
  const std::string standing = scratch.path() + "/standing";
  std::filesystem::create_directory(standing);
  std::filesystem::copy_file(PTSL_LIBRARY_FILE, standing + "/libfmt.so.9");
  Args built = {ZIMBREL_BINARY};
  for (const char* tool : {ZIMBREL_DESKTOP, ZIMBREL_CONFIG, ZIMBREL_SCHEMA, PTSL_SEND, PTSL_FAKE_SERVER})
    built.emplace_back(tool);
  for (const std::string& program : built + Args(files.begin() + 1, files.end())) {
    const Ran help = run(scratch, shell("cd \"$0\" && exec \"$1\" --help") + Args{standing, program});
    const bool daemon = program.ends_with("/zimbrel");  // any argument: its usage, status 2
    EXPECT_EQ(help.status, daemon ? 2 : 0) << program << "\n" << help.err;
    EXPECT_NE((daemon ? help.err : help.out).find("usage: "), std::string::npos) << program << "\n" << help.err;
  }

  const Args launcher = hiding(scratch);
  if (launcher.empty())
    std::cout << "note: no mount namespace on this machine: the installed programs run with the build folder in "
                 "place\n";

  // Every tool starts, its libraries found, and answers --help.
  for (const std::string& tool : tools) {
    const Ran help = run(scratch, launcher + Args{bin + tool, "--help"});
    EXPECT_EQ(help.status, 0) << tool << "\n" << help.err;
    EXPECT_NE(help.out.find("usage: " + tool), std::string::npos) << tool << "\n" << help.out;
  }

  // The installed fake service on the production port; the first Pro Tools command ("Go To
  // Quickmarker 0": one request, 84) of the installed daemon, and of the build's daemon copied
  // elsewhere with the library beside it, reaches it.
  const std::string log = scratch.path() + "/fake.log";
  auto fake = start(launcher + Args{bin + "ptsl-fake-server", "31416"}, base_env(scratch.path()), log);
  ASSERT_TRUE(fake) << fake.error();
  if (!eventually([&] { return read_file(log).find("listening on 127.0.0.1:31416") != std::string::npos; }, 10s, 5ms))
    GTEST_SKIP() << "port 31416 is taken on this machine: " << (*fake)->stderr_text();

  const std::filesystem::path side_by_side = scratch.path() + "/copied";
  std::filesystem::create_directory(side_by_side);
  std::filesystem::copy_file(ZIMBREL_BINARY, side_by_side / "zimbrel");
  std::filesystem::copy_file(PTSL_LIBRARY_FILE, side_by_side / "libptsl.so");
  std::size_t reached = 0;
  for (const std::string& daemon : {bin + "zimbrel", (side_by_side / "zimbrel").string()}) {
    SCOPED_TRACE(daemon);
    Daemon d;
    d.binary = daemon;
    d.launcher = launcher;
    suppressions_within_reach(d, scratch);
    ASSERT_NO_FATAL_FAILURE(d.start_serving());
    EXPECT_EQ(d.request("RUN Go To Quickmarker 0"), "OK\n");
    ++reached;
    EXPECT_TRUE(eventually([&] { return count_of(read_file(log), " command=84 ") >= reached; }, 10s, 10ms))
        << read_file(log) << d.program->stderr_text();
    d.quit();
    EXPECT_EQ(d.program->stderr_text().find("ptsl: cannot load"), std::string::npos) << d.program->stderr_text();
    EXPECT_EQ(d.program->stderr_text().find("SendFailed"), std::string::npos) << d.program->stderr_text();
  }

  // The simulated machine's resources are installed too: the installed daemon links the Stream
  // Deck plug-in from the prefix, with the sources out of reach.
  Daemon d;
  d.binary = bin + "zimbrel";
  d.launcher = launcher;
  suppressions_within_reach(d, scratch);
  ASSERT_NO_FATAL_FAILURE(d.start_serving());
  d.quit();
  EXPECT_NE(d.program->stderr_text().find("streamdeck: plugin installed -> " + prefix.path() + "/"), std::string::npos)
      << d.program->stderr_text();
}

// `cmake --install` over the prefix of a daemon that runs and has loaded the library, as a user
// reinstalls after a rebuild: CMake removes the old file and writes a new one (a new inode),
// so the old file that the daemon has mapped stays whole, and its next Pro Tools commands
// still reach the service through it.
TEST(Install, InstallingOverARunningDaemonLeavesTheLibraryItLoadedWhole) {
  TempHome prefix;
  TempHome scratch;
  const Args install = {CMAKE_COMMAND, "--install", build_dir, "--prefix", prefix.path()};
  const Ran installed = run(scratch, install);
  ASSERT_EQ(installed.status, 0) << installed.out << installed.err;
  const std::string library = prefix.path() + "/" ZIMBREL_INSTALL_LIBDIR "/libptsl.so";

  const std::string log = scratch.path() + "/fake.log";
  auto fake = Program::start(PTSL_FAKE_SERVER, base_env(scratch.path()), {"31416"}, log);
  ASSERT_TRUE(fake) << fake.error();
  if (!eventually([&] { return read_file(log).find("listening on 127.0.0.1:31416") != std::string::npos; }, 10s, 5ms))
    GTEST_SKIP() << "port 31416 is taken on this machine: " << (*fake)->stderr_text();

  // The file the daemon loads: while it is mapped, its inode stays taken, so no new file
  // written at the path can have its number.
  struct stat loaded {};
  ASSERT_EQ(::stat(library.c_str(), &loaded), 0);
  Daemon d;
  d.binary = prefix.path() + "/" ZIMBREL_INSTALL_BINDIR "/zimbrel";
  ASSERT_NO_FATAL_FAILURE(d.start_serving());
  for (std::size_t reached = 1; reached <= 4; ++reached) {
    SCOPED_TRACE(reached);
    EXPECT_EQ(d.request("RUN Go To Quickmarker 0"), "OK\n");
    ASSERT_TRUE(eventually([&] { return count_of(read_file(log), " command=84 ") >= reached; }, 10s, 10ms))
        << read_file(log) << d.program->stderr_text();
    if (reached == 4) break;
    // Installed again: the file made older than the build's, so that CMake does not take it
    // as up to date and writes it anew.
    std::filesystem::last_write_time(library, std::filesystem::last_write_time(library) - std::chrono::hours(1));
    const Ran again = run(scratch, install);
    ASSERT_EQ(again.status, 0) << again.out << again.err;
    EXPECT_NE(again.out.find("Installing: " + library), std::string::npos) << again.out;
    struct stat after {};
    ASSERT_EQ(::stat(library.c_str(), &after), 0);
    EXPECT_NE(after.st_ino, loaded.st_ino) << "the library the daemon loaded was written over in place";
  }
  d.quit();
  EXPECT_EQ(d.program->stderr_text().find("ptsl: cannot load"), std::string::npos) << d.program->stderr_text();
  EXPECT_EQ(d.program->stderr_text().find("SendFailed"), std::string::npos) << d.program->stderr_text();
}

}  // namespace
}  // namespace zimbrel::test
