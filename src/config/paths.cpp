/*
 * Holds the home folder and the paths derived from it as one arena-allocated record. set_paths
 * publishes the record through an atomic pointer, which it replaces whole, and the accessors read
 * it.
 */
#include "config/paths.hpp"

#include <atomic>

#include "base/arena.hpp"
#include "base/path.hpp"

namespace zimbrel::config {

namespace {

struct Paths {
  std::string_view home;
  std::string_view dir;
  std::string_view zon;
  std::string_view json;
};

// Replaced whole, so a reader sees the three paths of one call.
std::atomic<const Paths*> current{nullptr};

const Paths& paths() {
  static constexpr Paths none{};
  const Paths* p = current.load(std::memory_order_acquire);
  return p ? *p : none;
}

}  // namespace

void set_paths(std::string_view home) {
  auto& arena = base::arena();
  const std::string dir = base::join_path({home, "Library/Application Support/zimbrel"});
  // Placement-new into arena memory with no matching delete; a replaced record stays in place, so
  // views handed out earlier keep their texts.
  auto* p = new (arena.allocate(sizeof(Paths), alignof(Paths))) Paths{
      arena.dup(home),
      arena.dup(dir),
      arena.dup(dir + "/config.zon"),
      arena.dup(dir + "/config.json"),
  };
  // Release pairs with the acquire load in paths(), so a reader that sees the pointer also sees
  // the copied texts.
  current.store(p, std::memory_order_release);
}

std::string_view home_dir() { return paths().home; }
std::string_view config_dir() { return paths().dir; }
std::string_view config_zon() { return paths().zon; }
std::string_view config_json() { return paths().json; }

}  // namespace zimbrel::config
