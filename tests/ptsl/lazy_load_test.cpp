// The transport library as the daemon reaches it (ptsl_lazy, without linking the library):
// loaded at the first request. A load that fails, here because the process may open no more
// descriptors, is said on standard error each time it is tried, tried again at a later request
// at most once a second, and once its cause has gone a request reaches the scripting service
// (ptsl-fake-server on the production port) with no restart. Once loaded, the loader's list
// names the library by its real file, so that dladdr (and with it the crash report) and
// debuggers can name it.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <link.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "c_send.hpp"
#include "ptsl.h"
#include "support/files.hpp"
#include "support/stderr_capture.hpp"
#include "support/support.hpp"

namespace zimbrel::test {
namespace {

using Clock = std::chrono::steady_clock;

// The pause after a failed load before the next try (ptsl/lazy.cpp).
constexpr auto retry_after = 1000ms;

TEST(PtslLazyLoad, AFailedLoadIsSaidEachTryAndTriedAgainUntilItSucceeds) {
  TempHome dir;
  const std::string log = dir.path() + "/fake.log";
  const auto server = fake_on_production_port(dir, log);
  if (!server) GTEST_SKIP() << "port 31416 is taken on this machine";

  StderrCapture err;
  const std::string cannot = "ptsl: cannot load libptsl.so: ";
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit none = saved;
  none.rlim_cur = 0;  // no new descriptor at all: opening the library fails
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &none), 0);

  // Requests go on failing while the cause lasts; a try is said each time it fails, and made
  // at most once per pause however many requests come.
  int sent = 0;
  const auto start = Clock::now();
  const bool tried_twice = eventually(
      [&] {
        ++sent;
        EXPECT_EQ(c_send(38, "{}"), "no reply");
        return count_of(err.text(), cannot) >= 2;
      },
      10s, 10ms);
  const auto elapsed = Clock::now() - start;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
  const std::string said = err.text();
  EXPECT_TRUE(tried_twice) << said;
  EXPECT_EQ(count_of(said, ": Too many open files\n"), count_of(said, cannot)) << said;  // the reason
  EXPECT_LE(count_of(said, cannot) - 1, std::size_t(elapsed / retry_after)) << sent << " requests\n" << said;

  // The cause gone, a later request loads the library and reaches the service.
  EXPECT_TRUE(eventually([&] { return c_send(38, R"({"x":1})") == R"(ok {"x":1})"; }, 10s, 20ms)) << err.text();
  EXPECT_EQ(count_of(err.text(), cannot), count_of(said, cannot)) << err.text();
  EXPECT_NE(read_file(log).find(R"(body={"x":1} -> status 3 {"x":1})"), std::string::npos) << read_file(log);
}

// The names in the loader's list of the objects loaded from the file at `path`.
std::vector<std::string> loaded_names_of(const char* path) {
  struct Search {
    struct stat file {};
    std::vector<std::string> names;
  } search;
  if (::stat(path, &search.file) != 0) return {};
  ::dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* data) {
        auto* s = static_cast<Search*>(data);
        struct stat st {};
        if (::stat(info->dlpi_name, &st) == 0 && st.st_dev == s->file.st_dev && st.st_ino == s->file.st_ino)
          s->names.emplace_back(info->dlpi_name);
        return 0;
      },
      &search);
  return search.names;
}

TEST(PtslLazyLoad, TheLoaderNamesTheLoadedLibraryByItsFile) {
  TempHome dir;
  const std::string log = dir.path() + "/fake.log";
  const auto server = fake_on_production_port(dir, log);
  if (!server) GTEST_SKIP() << "port 31416 is taken on this machine";
  ASSERT_TRUE(eventually([&] { return c_send(38, "{}") == "ok {}"; }, 10s, 20ms));

  // Its one entry names the build's library, which the program's search path finds first.
  const std::vector<std::string> names = loaded_names_of(PTSL_LIBRARY_FILE);
  ASSERT_EQ(names.size(), 1u);
  EXPECT_TRUE(names[0].ends_with("/libptsl.so")) << names[0];
  EXPECT_FALSE(names[0].starts_with("/proc/")) << names[0];

  // dladdr, given an address inside it, names that file.
  void* library = ::dlopen(names[0].c_str(), RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(library, nullptr) << ::dlerror();
  void* send = ::dlsym(library, "ptsl_send");
  Dl_info info{};
  ASSERT_NE(::dladdr(send, &info), 0);
  EXPECT_EQ(info.dli_fname, names[0]);
  ::dlclose(library);
}

}  // namespace
}  // namespace zimbrel::test
