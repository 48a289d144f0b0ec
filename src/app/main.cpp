// The daemon's entry point: the machine's desktop is installed (on Linux the simulated desktop
// stands in for its services), then start-up runs as on any platform. It takes no arguments:
// any argument is answered with the usage line (status 2), so `zimbrel --help` never starts a
// second daemon.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

#include <string_view>

#include "app/startup.hpp"
#include "base/log.hpp"
#include "base/log_writer.hpp"
#include "base/thread.hpp"
#include "platform/platform.hpp"

namespace {

// Standard input, output and error closed by whoever started the daemon (`2>&-`) are opened on
// /dev/null, before anything else takes a descriptor: otherwise the first file or socket the
// daemon opens would take number 2, and the log, written there, would go into it.
void open_standard_descriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number, and so `fd`: those below it are open by now.
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0 && null != fd) close(null);
  }
}

// The main thread's stack grows on demand up to the soft limit, which the kernel reads at
// each growth: raise it to the stack every other daemon thread gets (`thread_stack_size`).
void raise_main_stack() {
  rlimit limit{};
  if (getrlimit(RLIMIT_STACK, &limit) != 0) return;
  if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < zimbrel::base::thread_stack_size) {
    limit.rlim_cur = limit.rlim_max == RLIM_INFINITY || limit.rlim_max >= zimbrel::base::thread_stack_size
                         ? zimbrel::base::thread_stack_size
                         : limit.rlim_max;
    setrlimit(RLIMIT_STACK, &limit);
  }
}

constexpr std::string_view usage =
    "usage: zimbrel (no arguments): the zimbrel daemon; it reads the bindings from "
    "$HOME/Library/Application Support/zimbrel/config.zon or config.json (the built-in bindings "
    "without them) and the marker hotkeys_disabled there, listens on zimbrel.sock there, and "
    "reads the environment variables HOME (required) and NO_COLOR / CLICOLOR_FORCE (colour of "
    "the log)\n";

}  // namespace

int main(int argc, char**) {
  open_standard_descriptors();
  if (argc > 1) {
    zimbrel::log::write(usage);
    return 2;
  }
  raise_main_stack();
  // From here on the daemon's lines wait for the log's own thread, started now, before any
  // other; when the daemon ends they are written, or given up after a bound if standard error
  // takes none.
  zimbrel::log::queue_lines();
  zimbrel::platform::install_native();
  const int status = zimbrel::app::start(ZIMBREL_VERSION);
  (void)zimbrel::log::finish();
  return status;
}
