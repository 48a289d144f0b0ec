#pragma once
// An alternate stack for signal handlers. A handler installed with SA_ONSTACK runs on it, so it
// still runs when the thread's own stack is used up, as after a runaway recursion: the crash
// report needs that. Every thread base/thread.hpp starts has one for its life (when one can be
// mapped: a thread is never refused for want of it), and the main thread takes one at start-up.
#include <signal.h>

#include <cstddef>

#include "base/error.hpp"

namespace zimbrel::base {

class SignalStack {
 public:
  // Maps a stack (with an inaccessible page below it, so that a handler that runs past its end
  // faults instead of writing over other memory). Nothing uses it yet.
  static Result<SignalStack> make();

  SignalStack(SignalStack&& other) noexcept;
  SignalStack& operator=(SignalStack&&) = delete;
  // Gives the calling thread back the alternate stack it had before `use` (the destructor runs
  // on the thread that called `use`), then unmaps this one.
  ~SignalStack();

  // Makes this the calling thread's alternate signal stack, until the destructor.
  void use();

  // The usable size of every such stack.
  static std::size_t size();

 private:
  SignalStack(void* mapping, std::size_t length) : mapping_(mapping), length_(length) {}

  void* mapping_ = nullptr;  // the guard page, then the stack
  std::size_t length_ = 0;
  bool in_use_ = false;
  stack_t previous_{};
};

}  // namespace zimbrel::base
