#include "base/signal_stack.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace zimbrel::base {

namespace {

std::size_t page_size() {
  const long page = ::sysconf(_SC_PAGESIZE);
  return page > 0 ? static_cast<std::size_t>(page) : 4096;
}

}  // namespace

std::size_t SignalStack::size() {
  // Room for the crash report's unwinding, well past the system's minimum.
  const std::size_t wanted = std::max<std::size_t>(std::size_t{64} << 10, SIGSTKSZ);
  const std::size_t page = page_size();
  return (wanted + page - 1) / page * page;
}

Result<SignalStack> SignalStack::make() {
  const std::size_t guard = page_size();
  const std::size_t length = guard + size();
  int flags = MAP_PRIVATE | MAP_ANONYMOUS;
#ifdef MAP_STACK
  flags |= MAP_STACK;
#endif
  void* mapping = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, flags, -1, 0);
  if (mapping == MAP_FAILED) return fail(error_from_errno(errno));
  if (::mprotect(mapping, guard, PROT_NONE) != 0) {
    const int err = errno;
    ::munmap(mapping, length);
    return fail(error_from_errno(err));
  }
  return SignalStack(mapping, length);
}

SignalStack::SignalStack(SignalStack&& other) noexcept
    : mapping_(std::exchange(other.mapping_, nullptr)),
      length_(std::exchange(other.length_, 0)),
      in_use_(std::exchange(other.in_use_, false)),
      previous_(other.previous_) {}

void SignalStack::use() {
  if (mapping_ == nullptr || in_use_) return;
  stack_t stack{};
  stack.ss_sp = static_cast<char*>(mapping_) + page_size();
  stack.ss_size = length_ - page_size();
  stack.ss_flags = 0;
  // It fails only for a size below the minimum or while a handler runs on the current one.
  in_use_ = ::sigaltstack(&stack, &previous_) == 0;
}

SignalStack::~SignalStack() {
  if (mapping_ == nullptr) return;
  if (in_use_) {
    // What ran before us on this thread (a sanitizer's own stack, say) gets its stack back, or
    // the thread goes without one: either way nothing points here any more.
    if ((previous_.ss_flags & SS_DISABLE) != 0) {
      stack_t none{};
      none.ss_flags = SS_DISABLE;
      none.ss_size = size();  // ignored here, but some systems check it
      ::sigaltstack(&none, nullptr);
    } else {
      previous_.ss_flags = 0;
      ::sigaltstack(&previous_, nullptr);
    }
  }
  ::munmap(mapping_, length_);
}

}  // namespace zimbrel::base
