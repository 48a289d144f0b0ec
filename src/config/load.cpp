#include "config/load.hpp"

#include <new>
#include <vector>

#include "config/file_io.hpp"
#include "config/json.hpp"

namespace zimbrel::config {

namespace {

// The struct-literal reader of "config.zon"; until it is part of the build every such file
// counts as one that cannot be parsed.
Result<std::vector<hotkeys::Hotkey>> read_zon(std::string_view text) {
  (void)text;
  return fail(Error::ParseZon);
}

}  // namespace

Result<Bindings> load_bindings(std::string_view dir, std::pmr::memory_resource& memory, Bindings fallback) {
  auto folder = file_io::open_dir(dir);
  if (!folder) return std::unexpected<Error>(folder.error());
  const bool zon = file_io::exists_in(*folder, "config.zon");
  auto text = file_io::read_all(*folder, zon ? "config.zon" : "config.json");
  if (!text) return std::unexpected<Error>(text.error());

  auto list = zon ? read_zon(*text) : json::read_hotkeys(*text, file_policy);
  if (!list) return fallback;
  try {
    using List = std::vector<hotkeys::Hotkey>;
    // The list lives as long as the allocator: it becomes a registry table that is never freed.
    void* block = memory.allocate(sizeof(List), alignof(List));
    const List* kept = new (block) List(std::move(*list));
    return Bindings(*kept);
  } catch (const std::bad_alloc&) {
    return fallback;
  }
}

}  // namespace zimbrel::config
