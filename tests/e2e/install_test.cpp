// `cmake --install` of this build into a fresh prefix: the daemon and its tools in bin/, the
// transport library in lib/, and all of them working from there with the build folder out of
// reach. The installed files name no folder of the build in their run paths, each tool starts
// and answers, and the installed daemon's first Pro Tools command reaches the scripting service
// (the installed ptsl-fake-server on the production port); so does that of the build's daemon
// copied elsewhere with the library beside it.
//
// The build folder is put out of reach by running the installed programs in a mount namespace
// of their own in which an empty file system covers it (unshare(1), as an unprivileged user
// through a user namespace, or as root). Where this machine allows neither, they run with the
// build folder in place, which the test says; the run paths' check still holds there.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstddef>
#include <expected>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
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

TEST(Install, TheInstalledDaemonToolsAndLibraryWorkWithTheBuildFolderOutOfReach) {
  TempHome prefix;
  TempHome scratch;
  const Ran installed = run(scratch, Args{CMAKE_COMMAND, "--install", build_dir, "--prefix", prefix.path()});
  ASSERT_EQ(installed.status, 0) << installed.out << installed.err;

  // What goes where: the programs in bin/, the library in lib/; and the run paths in them
  // (where they have one) start from the file's own folder, none from an absolute one.
  const std::string bin = prefix.path() + "/" ZIMBREL_INSTALL_BINDIR "/";
  const Args tools = {"zimbrel-desktop", "zimbrel-config", "zimbrel-schema", "ptsl-send", "ptsl-fake-server"};
  Args files = {prefix.path() + "/" ZIMBREL_INSTALL_LIBDIR "/libptsl.so", bin + "zimbrel"};
  for (const std::string& tool : tools) files.push_back(bin + tool);
  for (const std::string& file : files) {
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0) << file << " is not installed\n" << installed.out;
    const Ran dynamic = run(scratch, shell("readelf -d \"$0\"") + Args{file});
    ASSERT_EQ(dynamic.status, 0) << dynamic.err;
    for (std::string_view kind : {"Library runpath: [", "Library rpath: ["}) {
      const auto at = dynamic.out.find(kind);
      if (at == std::string::npos) continue;
      const auto from = at + kind.size();
      const std::string paths = dynamic.out.substr(from, dynamic.out.find(']', from) - from);
      EXPECT_TRUE(paths.starts_with("$ORIGIN") && paths.find(":/") == std::string::npos) << file << ": " << paths;
    }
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
  ASSERT_NO_FATAL_FAILURE(d.start_serving());
  d.quit();
  EXPECT_NE(d.program->stderr_text().find("streamdeck: plugin installed -> " + prefix.path() + "/"), std::string::npos)
      << d.program->stderr_text();
}

}  // namespace
}  // namespace zimbrel::test
