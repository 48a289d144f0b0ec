#pragma once
// A filter on this process's system calls, as a sandbox could set: the tests that need a call to
// fail the way the kernel fails it install one in a child process (a death test) and then call
// the code that makes it. Linux only.
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>

#include <cstdlib>
#include <span>

namespace zimbrel::test {

// Installs `filter` for the rest of this process's life; a process that cannot install it ends
// with status 3, so that the test fails on the status rather than on what the filter was for.
inline void install_seccomp_filter(std::span<sock_filter> filter) {
  sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};
  if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
    std::_Exit(3);
}

}  // namespace zimbrel::test
