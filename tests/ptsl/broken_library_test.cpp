// The real daemon, copied with a transport library beside it that is broken: cut short (as an
// interrupted copy or install leaves it), of the right length but zeros past its first 4 KiB
// (as a copy cut short by a power loss can leave it), with its dynamic section zeroed or one of
// its entries pointing outside the library, empty, built for another machine, with a count of
// program headers the loader does not read, not a library at all, a FIFO (with a writer or
// without one), or a Unix socket. Each is refused with the reason on the "cannot load" line,
// the Pro Tools command fails, and the daemon goes on serving: nothing blocks and nothing ends
// it. Once the real library is put in its place, a later command loads it and reaches the
// scripting service (ptsl-fake-server on the production port), even while the "cannot load"
// line of an earlier try still waits on a standard error that nobody reads. Tried again and
// again meanwhile, a library that cannot be loaded leaves no thread behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/unique_fd.hpp"
#include "base/unix_socket.hpp"
#include "library_edits.hpp"
#include "support/daemon.hpp"
#include "support/files.hpp"
#include "support/left_out.hpp"
#include "support/support.hpp"

namespace zimbrel::test {
namespace {

namespace fs = std::filesystem;
using namespace library_edits;

// Puts `bytes` at `path` whole: written beside it, then renamed over it.
void put(const fs::path& path, const std::string& bytes) {
  const fs::path next = path.string() + ".next";
  write_file(next, bytes);
  fs::rename(next, path);
}

// ptsl-fake-server on the production port, logging to `log`; nothing when the port is taken.
std::unique_ptr<Program> fake_service(const TempHome& scratch, const std::string& log) {
  auto fake = Program::start(PTSL_FAKE_SERVER, base_env(scratch.path()), {"31416"}, log);
  EXPECT_TRUE(fake) << fake.error();
  if (!fake) return nullptr;
  if (!eventually([&] { return read_file(log).find("listening on 127.0.0.1:31416") != std::string::npos; }, 10s, 5ms))
    return nullptr;
  return std::move(*fake);
}

// The daemon copied into bin/ of `scratch`, and the library where it looks first: lib/ beside
// bin/ (which the message names as the run path has it, from the daemon's folder).
struct Copied {
  fs::path daemon;
  fs::path library;
};
Copied copy_daemon(const TempHome& scratch) {
  const fs::path bin = fs::canonical(scratch.path()) / "bin";
  fs::create_directories(bin);
  fs::create_directories(bin / ".." / "lib");
  fs::copy_file(ZIMBREL_BINARY, bin / "zimbrel");
  return {bin / "zimbrel", bin / ".." / "lib" / "libptsl.so"};
}

TEST(PtslBrokenLibrary, EachBrokenFileIsRefusedWithItsReasonAndTheRealOneIsLoadedLater) {
  TempHome scratch;
  const std::string log = scratch.path() + "/fake.log";
  const auto fake = fake_service(scratch, log);
  if (!fake) GTEST_SKIP() << "port 31416 is taken on this machine";

  const auto [daemon, library] = copy_daemon(scratch);
  const std::string real = read_file(PTSL_LIBRARY_FILE);
  ASSERT_GT(real.size(), 65536u);

  Daemon d;
  d.binary = daemon.string();
  ASSERT_NO_FATAL_FAILURE(d.start_serving());

  enum class Kind { file, fifo, fifo_with_writer, socket };
  struct Broken {
    const char* what;
    std::string bytes;
    const char* reason;
    Kind kind = Kind::file;
  };
  const std::vector<Broken> table = {
      {"empty", "", "an empty file"},
      {"cut at 4,096 bytes", real.substr(0, 4096), "cut short: 4096 bytes, but its segment "},
      {"cut at 20,000 bytes", real.substr(0, 20000), "cut short: 20000 bytes, but its "},
      {"cut at 65,536 bytes", real.substr(0, 65536), "cut short: 65536 bytes, but its "},
      {"its last byte cut off", real.substr(0, real.size() - 1), "but its section header table ends at byte"},
      {"another machine's", for_another_machine(real), "built for another machine (ELF machine "},
      {"a text file", "#!/bin/sh\necho not a library\n", "not an ELF file"},
      {"zeros past 4 KiB", zeroed(real, 4096, real.size() - 4096), "its dynamic section is empty"},
      {"its dynamic section zeroed", with_zeroed_dynamic_section(real), "its dynamic section is empty"},
      {"its hash table outside the library", with_dynamic_value(real, DT_GNU_HASH, 0x40000000),
       "its GNU hash table (DT_GNU_HASH, 16 bytes at 0x40000000) lies outside its loaded segments"},
      {"its string table outside the library", with_dynamic_value(real, DT_STRTAB, 0x40000000),
       "its string table (DT_STRTAB, "},
      {"PN_XNUM program headers", with_program_headers_counted_elsewhere(real),
       "a count of program headers kept in its first section header (PN_XNUM)"},
      {"a FIFO without a writer", "", "not a regular file (a FIFO)", Kind::fifo},
      {"a FIFO with a writer", "", "not a regular file (a FIFO)", Kind::fifo_with_writer},
      {"a Unix socket", "", "not a regular file (a socket)", Kind::socket},
  };
  const std::string cannot = "ptsl: cannot load libptsl.so: " + library.string() + ": ";
  std::size_t said = 0;
  for (const Broken& broken : table) {
    SCOPED_TRACE(broken.what);
    base::UniqueFd held;  // the FIFO's writer or the bound socket, kept open for the case
    const fs::path next = library.string() + ".next";
    if (broken.kind == Kind::file) {
      put(library, broken.bytes);
    } else if (broken.kind == Kind::socket) {
      auto bound = base::unix_socket::bind(next.string());
      ASSERT_TRUE(bound) << error_name(bound.error());
      held.reset(*bound);
      fs::rename(next, library);
    } else {
      ASSERT_EQ(::mkfifo(next.c_str(), 0644), 0);
      if (broken.kind == Kind::fifo_with_writer) {
        held.reset(::open(next.c_str(), O_RDWR | O_CLOEXEC));
        ASSERT_TRUE(held);
      }
      fs::rename(next, library);
    }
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
    // Nothing is left waiting: requests of other kinds are answered too.
    EXPECT_NE(d.request("LIST").find("Go To Quickmarker 0"), std::string::npos) << "the daemon stopped serving\n"
                                                                                << err;
    EXPECT_TRUE(d.request("SCHEMA").starts_with("{")) << d.program->stderr_text();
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

// Waits until the file `name` in `folder` has been opened for reading and closed again, at most
// `bound`; whether it was. Watches from its making on.
class ReadWatch {
 public:
  ReadWatch(const fs::path& folder, std::string name) : name_(std::move(name)) {
    fd_.reset(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK));
    if (fd_) (void)::inotify_add_watch(fd_.get(), folder.c_str(), IN_CLOSE_NOWRITE);
  }
  bool wait(std::chrono::milliseconds bound) {
    return eventually(
        [&] {
          alignas(inotify_event) char buf[4096];
          for (ssize_t n; (n = ::read(fd_.get(), buf, sizeof buf)) > 0;) {
            for (char* at = buf; at < buf + n;) {
              const auto* event = reinterpret_cast<const inotify_event*>(at);
              if (event->len > 0 && name_ == event->name) return true;
              at += sizeof(inotify_event) + event->len;
            }
          }
          return false;
        },
        bound, 5ms);
  }

 private:
  std::string name_;
  base::UniqueFd fd_;
};

// A broken library refused while standard error is a full pipe that nobody reads: the line that
// says why waits in the log's queue, and the tries after it do not wait for it, so a later command
// loads the real library put in place meanwhile; the line comes once standard error is read,
// blocking or non-blocking alike.
TEST(PtslBrokenLibrary, ARefusalWaitingToBeSaidHoldsUpNoLaterTry) {
  TempHome scratch;
  const std::string log = scratch.path() + "/fake.log";
  const auto fake = fake_service(scratch, log);
  if (!fake) GTEST_SKIP() << "port 31416 is taken on this machine";
  const auto [daemon, library] = copy_daemon(scratch);
  const std::string line = "ptsl: cannot load libptsl.so: " + library.string() + ": an empty file\n";
  for (const bool nonblocking : {false, true}) {
    SCOPED_TRACE(nonblocking ? "standard error non-blocking" : "standard error blocking");
    put(library, "");
    Daemon d;
    d.binary = daemon.string();
    d.nonblocking_stderr = nonblocking;
    ASSERT_NO_FATAL_FAILURE(d.start_serving());
    ASSERT_TRUE(d.program->fill_stderr());

    // The first command finds the empty file; once it has looked at it, the real library.
    ReadWatch looked(library.parent_path(), "libptsl.so");
    ASSERT_EQ(d.request("RUN Go To Quickmarker 0"), "OK\n");
    ASSERT_TRUE(looked.wait(10s));
    put(library, read_file(PTSL_LIBRARY_FILE));
    // The next try, a second after the first, loads it while the first line still waits.
    const std::size_t reached = count_of(read_file(log), " command=84 ");
    EXPECT_TRUE(eventually(
        [&] {
          EXPECT_EQ(d.request("RUN Go To Quickmarker 0"), "OK\n");
          return count_of(read_file(log), " command=84 ") > reached;
        },
        10s, 100ms))
        << "no command reached the service";

    // Read at last: the line, once.
    EXPECT_TRUE(d.program->wait_stderr(line, 20s));
    EXPECT_EQ(count_of(d.program->stderr_text(), line), 1u);
    d.quit();
  }
}

// A library that cannot be loaded, tried again and again while standard error is a full pipe that
// nobody reads: each refusal goes through the daemon's log, so no command waits for its line and
// the daemon has no thread more than before; once standard error is read, each is there.
TEST(PtslBrokenLibrary, TriesWhileStandardErrorTakesNothingLeaveNoThreadBehind) {
  TempHome scratch;
  const auto [daemon, library] = copy_daemon(scratch);
  put(library, "");
  for (const bool nonblocking : {false, true}) {
    SCOPED_TRACE(nonblocking ? "standard error non-blocking" : "standard error blocking");
    Daemon d;
    d.binary = daemon.string();
    d.nonblocking_stderr = nonblocking;
    ASSERT_NO_FATAL_FAILURE(d.start_serving());
    const long idle = settled_thread_count(d.program->pid());
    ASSERT_TRUE(d.program->fill_stderr());

    // A command every quarter of a second for 12 seconds: a try to load the library each second.
    constexpr std::size_t sent = 48;
    const auto began = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < sent; ++i) {
      ASSERT_EQ(d.request("RUN Go To Quickmarker 0"), "OK\n") << i;
      std::this_thread::sleep_until(began + (i + 1) * 250ms);
    }
    // The pool's thread that ran them ends once idle for ten seconds; one waiting never does.
    EXPECT_TRUE(eventually([&] { return thread_count(d.program->pid()) <= idle + 1; }, 15s, 20ms))
        << thread_count(d.program->pid()) << " threads, " << idle << " before";

    // Read at last: every command's failure, and a refusal for each second or so.
    EXPECT_TRUE(eventually(
        [&] { return count_of(d.program->stderr_text(), "socket cmd failed: error.SendFailed") == sent; }, 20s, 20ms))
        << d.program->stderr_text().substr(0, 2000);
    const std::string err = d.program->stderr_text();
    EXPECT_GE(count_of(err, "ptsl: cannot load libptsl.so: "), 10u) << err.substr(0, 2000);
    EXPECT_EQ(left_out(err).lines, 0u);
    d.quit();
  }
}

}  // namespace
}  // namespace zimbrel::test
