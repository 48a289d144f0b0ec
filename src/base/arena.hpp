#pragma once
// The process arena: a memory resource shared by every thread, lock-free, that never frees.
// Only what lives as long as the process (the UCS tables, the paths) is allocated here;
// registry tables own their memory instead, and are freed once replaced and unread, and a
// command's memory is its own, given back when the command ends.
#include <atomic>
#include <cstddef>
#include <memory_resource>
#include <string_view>

namespace zimbrel::base {

class Arena final : public std::pmr::memory_resource {
 public:
  Arena() = default;
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;
  ~Arena() override;  // returns the blocks to the system; the process arena is never destroyed

  // Copies the text into the arena with a terminating NUL; the view excludes the NUL.
  std::string_view dup(std::string_view text);
  // Bytes handed out so far (all blocks), for benchmarks.
  std::size_t used() const noexcept { return used_.load(std::memory_order_relaxed); }

 private:
  struct Block;
  void* do_allocate(std::size_t bytes, std::size_t align) override;
  void do_deallocate(void*, std::size_t, std::size_t) override {}
  bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }

  std::atomic<Block*> current_{nullptr};
  std::atomic<Block*> all_{nullptr};
  std::atomic<std::size_t> used_{0};
};

// The process arena (`main.arena`): created on first use, never freed.
Arena& arena();

}  // namespace zimbrel::base
