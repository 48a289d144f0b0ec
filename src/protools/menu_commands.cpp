#include "protools/menu_commands.hpp"

#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "protools/inspect.hpp"
#include "protools/menu_items.hpp"
#include "protools/popups.hpp"

namespace zimbrel::protools::menus::menus {

namespace {

template <class T>
struct is_item_command : std::false_type {};
template <class Item>
struct is_item_command<ItemCommand<Item>> : std::true_type {};

// One alternative of `Commands`, chosen by its payload's type, or by its tag where two tags
// share a type: a popup list by its row, `verify` and `probe` by name. An alternative none of
// these knows does not compile.
template <std::size_t I>
Status run_alternative(const Commands& command) {
  using Payload = std::variant_alternative_t<I, decltype(Commands::value)>;
  constexpr std::string_view tag = describe::Union<Commands>::tags[I];
  const Payload& payload = std::get<I>(command.value);
  if constexpr (std::is_same_v<Payload, menubar::Commands>) {
    return menubar::run(payload);
  } else if constexpr (is_item_command<Payload>::value) {
    constexpr const PopupList& list = list_named(tag);
    static_assert(list.paths.data() == describe::Titles<decltype(payload.item)>::paths.data(),
                  "a popup list's command carries an item of that list");
    return run_list(list, payload);
  } else if constexpr (std::is_same_v<Payload, Dump>) {
    return dump(payload);
  } else if constexpr (std::is_same_v<Payload, DumpPopup>) {
    return dump_popup(payload);
  } else if constexpr (std::is_same_v<Payload, Find>) {
    return find(payload);
  } else if constexpr (std::is_same_v<Payload, Popup>) {
    return run_popup(payload);
  } else if constexpr (tag == "verify") {
    return verify();
  } else {
    static_assert(tag == "probe", "a command of the menu branch without a handler");
    return probe();
  }
}

template <std::size_t... I>
Status run_index(const Commands& command, std::index_sequence<I...>) {
  Status result;
  (void)((command.value.index() == I ? (result = run_alternative<I>(command), true) : false) || ...);
  return result;
}

}  // namespace

Status run(const Commands& command) {
  return run_index(command, std::make_index_sequence<std::variant_size_v<decltype(command.value)>>{});
}

}  // namespace zimbrel::protools::menus::menus
