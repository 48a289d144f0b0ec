// Runs the library check over arbitrary bytes held in a file, as the daemon runs it over the
// transport library's file before loading it: whatever the bytes, it must end without a fault,
// read nothing outside what it read from the file (the sanitizers see any read past a buffer),
// and say at most one line.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/unique_fd.hpp"
#include "library_check.hpp"

namespace {

// The one file every input is written to in turn.
int file() {
  static const zimbrel::base::UniqueFd fd(::memfd_create("library", MFD_CLOEXEC));
  return fd.get();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const int fd = file();
  if (fd < 0 || ::ftruncate(fd, 0) != 0 || ::pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) __builtin_trap();
  const std::string fault = ptsl::lazy::library_fault(fd);
  if (fault.find_first_of(std::string("\n\0", 2)) != std::string::npos) __builtin_trap();
  return 0;
}
