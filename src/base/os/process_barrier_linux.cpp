/*
 * The barrier is membarrier's private expedited command, which the process must register for
 * before running it; each call is the raw syscall.
 */
#include "base/os/process_barrier.hpp"

#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace zimbrel::base::os {

bool register_process_barrier() {
  return ::syscall(__NR_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0;
}

bool process_barrier() { return ::syscall(__NR_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0) == 0; }

}  // namespace zimbrel::base::os
