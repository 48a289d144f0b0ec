#pragma once
// The press rule and the item command shared by every menu-bar menu and popup list.
#include <cstdint>

#include "vocab/hotkeys/describe.hpp"

namespace zimbrel::protools::menus::menus {

// Press rule; the value is handed on as the popup bridge's press mode.
#define ZIMBREL_MENUS_ITEM_STATE(X) X(toggle) X(on) X(off)
enum class ItemState : std::int32_t { ZIMBREL_MENUS_ITEM_STATE(ZIMBREL_ENUM_ID) };

// One record shape over each item enumeration.
template <class Item>
struct ItemCommand {
  Item item{};  // required
  ItemState state = ItemState::toggle;
  bool operator==(const ItemCommand&) const = default;
};

}  // namespace zimbrel::protools::menus::menus

namespace zimbrel::describe {

template <>
struct Enum<protools::menus::menus::ItemState> {
  using E = protools::menus::menus::ItemState;
  static constexpr std::string_view name = "protools.menus.menus.ItemState";
  static constexpr std::array members{ZIMBREL_MENUS_ITEM_STATE(ZIMBREL_ENUM_MEMBER)};
};

template <class Item>
struct Record<protools::menus::menus::ItemCommand<Item>> {
  using R = protools::menus::menus::ItemCommand<Item>;
  static constexpr std::string_view name = "protools.menus.menus.ItemCommand";
  static constexpr auto fields = std::tuple{field("item", &R::item, Presence::required), field("state", &R::state)};
};

}  // namespace zimbrel::describe
