#include "config/load.hpp"

#include <new>
#include <string>
#include <vector>

#include "base/unique_fd.hpp"
#include "config/builtin.hpp"
#include "config/file_io.hpp"
#include "config/json.hpp"
#include "config/literal/read_hotkeys.hpp"
#include "config/paths.hpp"

namespace zimbrel::config {

namespace {

// "config.zon": the struct-literal reader, unknown fields rejected.
Status read_zon(std::string_view text, std::vector<hotkeys::Hotkey>& out) {
  return literal::read_hotkeys(text, literal::Options{}, out);
}

}  // namespace

Result<std::optional<std::vector<hotkeys::Hotkey>>> read_bindings(std::string_view dir) {
  base::UniqueFd folder;
  if (auto st = file_io::open_dir(dir, folder); !st) return std::unexpected<Error>(st.error());
  const bool zon = file_io::exists_in(folder, "config.zon");
  std::string text;
  if (auto read = file_io::read_regular(folder, zon ? "config.zon" : "config.json", text); !read)
    return std::unexpected<Error>(read.error());

  std::vector<hotkeys::Hotkey> list;
  if (auto st = zon ? read_zon(text, list) : json::read_hotkeys(text, file_policy, list); !st) return std::nullopt;
  return list;
}

Result<Bindings> load_bindings(std::string_view dir, std::pmr::memory_resource& memory, Bindings fallback) {
  auto read = read_bindings(dir);
  if (!read) return std::unexpected<Error>(read.error());
  if (!*read) return fallback;
  std::vector<hotkeys::Hotkey>& list = **read;
  try {
    using List = std::vector<hotkeys::Hotkey>;
    // The list lives as long as the allocator: it becomes a registry table that is never freed.
    void* block = memory.allocate(sizeof(List), alignof(List));
    const List* kept = new (block) List(std::move(list));
    return Bindings(*kept);
  } catch (const std::bad_alloc&) {
    return fallback;
  }
}

Result<Bindings> import_config(std::pmr::memory_resource& memory) {
  return load_bindings(config_dir(), memory, builtin_bindings());
}

}  // namespace zimbrel::config
