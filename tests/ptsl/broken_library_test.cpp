// The real daemon, copied with a transport library beside it that is broken: cut short (as an
// interrupted copy or install leaves it), empty, built for another machine, or not a library
// at all. Each is refused with the reason on the "cannot load" line, the Pro Tools command
// fails, and the daemon goes on serving; once the real library is put in its place, a later
// command loads it and reaches the scripting service (ptsl-fake-server on the production port).
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/daemon.hpp"
#include "support/files.hpp"
#include "support/support.hpp"

namespace zimbrel::test {
namespace {

namespace fs = std::filesystem;

// The real library with the ELF header's machine number (e_machine, the two bytes at 18) made
// another machine's.
std::string for_another_machine(std::string library) {
  const std::uint16_t aarch64 = 183, x86_64 = 62;
  std::uint16_t machine = 0;
  std::memcpy(&machine, library.data() + 18, sizeof machine);
  machine = machine == x86_64 ? aarch64 : x86_64;
  std::memcpy(library.data() + 18, &machine, sizeof machine);
  return library;
}

// Puts `bytes` at `path` whole: written beside it, then renamed over it.
void put(const fs::path& path, const std::string& bytes) {
  const fs::path next = path.string() + ".next";
  write_file(next, bytes);
  fs::rename(next, path);
}

TEST(PtslBrokenLibrary, EachBrokenFileIsRefusedWithItsReasonAndTheRealOneIsLoadedLater) {
  TempHome scratch;
  const std::string log = scratch.path() + "/fake.log";
  auto fake = Program::start(PTSL_FAKE_SERVER, base_env(scratch.path()), {"31416"}, log);
  ASSERT_TRUE(fake) << fake.error();
  if (!eventually([&] { return read_file(log).find("listening on 127.0.0.1:31416") != std::string::npos; }, 10s, 5ms))
    GTEST_SKIP() << "port 31416 is taken on this machine: " << (*fake)->stderr_text();

  // The daemon in bin/, the library where it looks first: lib/ beside bin/ (which the message
  // names as the run path has it, from the daemon's folder).
  const fs::path bin = fs::canonical(scratch.path()) / "bin";
  fs::create_directories(bin);
  fs::create_directories(bin / ".." / "lib");
  fs::copy_file(ZIMBREL_BINARY, bin / "zimbrel");
  const fs::path library = bin / ".." / "lib" / "libptsl.so";
  const std::string real = read_file(PTSL_LIBRARY_FILE);
  ASSERT_GT(real.size(), 65536u);

  Daemon d;
  d.binary = (bin / "zimbrel").string();
  ASSERT_NO_FATAL_FAILURE(d.start_serving());

  struct Broken {
    const char* what;
    std::string bytes;
    const char* reason;
  };
  const std::vector<Broken> table = {
      {"empty", "", "an empty file"},
      {"cut at 4,096 bytes", real.substr(0, 4096), "cut short: 4096 bytes, but its segment "},
      {"cut at 20,000 bytes", real.substr(0, 20000), "cut short: 20000 bytes, but its "},
      {"cut at 65,536 bytes", real.substr(0, 65536), "cut short: 65536 bytes, but its "},
      {"its last byte cut off", real.substr(0, real.size() - 1), "but its section header table ends at byte"},
      {"another machine's", for_another_machine(real), "built for another machine (ELF machine "},
      {"a text file", "#!/bin/sh\necho not a library\n", "not an ELF file"},
  };
  const std::string cannot = "ptsl: cannot load libptsl.so: " + library.string() + ": ";
  std::size_t said = 0;
  for (const Broken& broken : table) {
    SCOPED_TRACE(broken.what);
    put(library, broken.bytes);
    // A failed load is tried again a second later: commands until the next try says why (or
    // the daemon ends).
    const bool tried = eventually(
        [&] {
          if (d.program->wait_exit(0ms)) return true;
          EXPECT_EQ(d.request("RUN Go To Quickmarker 0"), "OK\n");
          return count_of(d.program->stderr_text(), "ptsl: cannot load") > said;
        },
        10s, 100ms);
    const std::string err = d.program->stderr_text();
    const auto ended = d.program->wait_exit(0ms);
    ASSERT_FALSE(ended) << "the daemon ended with status " << *ended << "\n" << err;
    ASSERT_TRUE(tried) << err;
    ++said;
    const auto at = err.rfind("ptsl: cannot load");
    const std::string line = err.substr(at, err.find('\n', at) - at);
    EXPECT_TRUE(line.starts_with(cannot)) << line;
    EXPECT_NE(line.find(broken.reason), std::string::npos) << line;
    EXPECT_TRUE(eventually(
        [&] { return count_of(d.program->stderr_text(), "socket cmd failed: error.SendFailed") >= said; }, 5s));
    EXPECT_NE(d.request("LIST").find("Go To Quickmarker 0"), std::string::npos) << "the daemon stopped serving\n"
                                                                                << err;
  }
  EXPECT_EQ(count_of(read_file(log), " command=84 "), 0u);

  // The real library in its place: a later command loads it and reaches the service.
  put(library, real);
  EXPECT_TRUE(eventually(
      [&] {
        EXPECT_EQ(d.request("RUN Go To Quickmarker 0"), "OK\n");
        return count_of(read_file(log), " command=84 ") > 0;
      },
      10s, 100ms))
      << d.program->stderr_text();
  d.quit();
  EXPECT_EQ(count_of(d.program->stderr_text(), "ptsl: cannot load"), table.size()) << d.program->stderr_text();
}

}  // namespace
}  // namespace zimbrel::test
