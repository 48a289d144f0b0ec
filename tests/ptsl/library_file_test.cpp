// The library's file found, opened, checked and loaded as the daemon does it, with each of the
// allocations it makes failing in turn: whichever fails, the failure reaches the caller and no
// descriptor is left open. Allocations fail on demand through a replacement of the global
// allocation functions; the descriptors are counted in /proc/self/fd.
#include <dirent.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "library_file.hpp"
#include "support/support.hpp"

namespace {
// How many allocations of this thread succeed before one fails; negative: none fails.
thread_local long succeeding = -1;
}  // namespace

// Blocks from malloc, given back by the operator delete in support/malloc_delete.cpp.
void* operator new(std::size_t n) {
  if (succeeding == 0) {
    succeeding = -1;
    throw std::bad_alloc();
  }
  if (succeeding > 0) --succeeding;
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}

namespace zimbrel::test {
namespace {

// The descriptors open in this process (read with malloc alone, so no allocation fails here).
int open_descriptors() {
  DIR* dir = ::opendir("/proc/self/fd");
  if (dir == nullptr) return -1;
  int n = 0;
  while (const dirent* entry = ::readdir(dir))
    if (entry->d_name[0] != '.') ++n;
  ::closedir(dir);
  return n - 1;  // the listing's own
}

TEST(LibraryFile, NoDescriptorIsLeftOpenWhicheverAllocationFails) {
  TempHome dir;
  const std::string refused = dir.write_file("libnot.so", "#!/bin/sh\necho not a library\n");
  struct Case {
    std::string path;
    bool loads;
  };
  for (const Case& c : {Case{refused, false}, Case{PTSL_LIBRARY, true}}) {
    SCOPED_TRACE(c.path);
    const int before = open_descriptors();
    ASSERT_GT(before, 0);
    int failed = 0;
    bool ended = false;
    for (long allocations = 0; !ended && allocations < 100000; ++allocations) {
      succeeding = allocations;
      try {
        const auto opened = ptsl::lazy::open_library_file(c.path.c_str(), RTLD_NOW | RTLD_LOCAL);
        succeeding = -1;
        ended = true;
        EXPECT_EQ(opened.has_value(), c.loads) << (opened ? opened->file : opened.error());
      } catch (const std::bad_alloc&) {
        succeeding = -1;
        ++failed;
      }
      ASSERT_EQ(open_descriptors(), before) << "with allocation " << allocations << " failing";
    }
    EXPECT_TRUE(ended);
    EXPECT_GE(failed, 3);  // allocations failed before, in and after the check
  }
}

}  // namespace
}  // namespace zimbrel::test
