// The hazard slots' writer side when the system's barrier, relied on by the readers, fails.
#include <gtest/gtest.h>

#include "base/hazard.hpp"

#ifdef __linux__
#include <linux/filter.h>
#include <linux/membarrier.h>
#include <linux/seccomp.h>
#include <sys/syscall.h>

#include <cerrno>
#include <cstddef>

#include "support/seccomp.hpp"
#endif

namespace zimbrel::base::hazard {
namespace {

#ifdef __linux__
// From now on the kernel refuses the barrier itself (EPERM), while registering still works:
// a filter on this process's system calls, as a sandbox could set.
void refuse_barrier() {
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_membarrier, 0, 3),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  test::install_seccomp_filter(filter);
}

TEST(HazardBarrier, AFailingBarrierSaysWhyBeforeTheProcessEnds) {
  if (!detail::light_barrier) GTEST_SKIP() << "this kernel offers no process-wide barrier to rely on";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        refuse_barrier();
        barrier();
      },
      "zimbrel: fatal: the process-wide memory barrier failed \\(error\\.AccessDenied, errno 1\\): [^\n]+\n");
}
#endif

}  // namespace
}  // namespace zimbrel::base::hazard
