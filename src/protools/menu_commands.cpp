#include "protools/menu_commands.hpp"

#include <utility>
#include <variant>

#include "protools/inspect.hpp"
#include "protools/menu_items.hpp"
#include "protools/popups.hpp"

namespace zimbrel::protools::menus::menus {

namespace {

template <std::size_t Tag>
Status run_tag(const Commands& command) {
  const auto& payload = std::get<Tag>(command.value);
  if constexpr (Tag == 0) {
    return menubar::run(payload);
  } else if constexpr (Tag >= 1 && Tag <= 7) {
    return run_list(Tag, payload);
  } else if constexpr (Tag == 8) {
    return dump(payload);
  } else if constexpr (Tag == 9) {
    return dump_popup(payload);
  } else if constexpr (Tag == 10) {
    return verify();
  } else if constexpr (Tag == 11) {
    return find(payload);
  } else if constexpr (Tag == 12) {
    return probe();
  } else {
    return run_popup(payload);
  }
}

template <std::size_t... Tags>
Status run_index(const Commands& command, std::index_sequence<Tags...>) {
  Status result;
  (void)((command.value.index() == Tags ? (result = run_tag<Tags>(command), true) : false) || ...);
  return result;
}

}  // namespace

Status run(const Commands& command) {
  return run_index(command, std::make_index_sequence<std::variant_size_v<decltype(command.value)>>{});
}

}  // namespace zimbrel::protools::menus::menus
