#pragma once
// A value that lives until the process ends: its destructor never runs, so a thread still at work
// while the process exits never meets it destroyed. It is made in place, without allocating; as a
// function's static it is made on first use, once, whatever the threads.
#include <new>
#include <utility>

namespace zimbrel::base {

template <class T>
class NeverDestroyed {
 public:
  template <class... Args>
  explicit NeverDestroyed(Args&&... args) {
    ::new (static_cast<void*>(storage_)) T(std::forward<Args>(args)...);
  }
  NeverDestroyed(const NeverDestroyed&) = delete;
  NeverDestroyed& operator=(const NeverDestroyed&) = delete;

  T& operator*() noexcept { return *std::launder(reinterpret_cast<T*>(storage_)); }
  T* operator->() noexcept { return &**this; }

 private:
  alignas(T) unsigned char storage_[sizeof(T)];
};

}  // namespace zimbrel::base
