#pragma once
// The Pro Tools menu branch: menu-bar items, the popup lists with their title paths and the
// identifiers of the controls that open them, and the inspection commands.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "vocab/hotkeys/describe.hpp"
#include "vocab/macos/actions.hpp"
#include "vocab/protools/menus/item_command.hpp"
#include "vocab/protools/menus/menubar.hpp"

namespace zimbrel::protools::menus::menus {

// Popup-list items: one or two titles each (an item of the popup, then an item of the submenu
// it opens). The rows of popup_<list>.def are the one list of each popup.
namespace TrackList {
enum class Item : std::uint8_t {
#define X(id, ...) id,
#include "vocab/protools/menus/popup_track_list.def"
#undef X
};
}  // namespace TrackList

namespace GroupList {
enum class Item : std::uint8_t {
#define X(id, ...) id,
#include "vocab/protools/menus/popup_group_list.def"
#undef X
};
}  // namespace GroupList

namespace ClipList {
enum class Item : std::uint8_t {
#define X(id, ...) id,
#include "vocab/protools/menus/popup_clip_list.def"
#undef X
};
}  // namespace ClipList

namespace ClipFilter {
enum class Item : std::uint8_t {
#define X(id, ...) id,
#include "vocab/protools/menus/popup_clip_filter.def"
#undef X
};
}  // namespace ClipFilter

namespace TrackName {
enum class Item : std::uint8_t {
#define X(id, ...) id,
#include "vocab/protools/menus/popup_track_name.def"
#undef X
};
}  // namespace TrackName

namespace TimeValue {
enum class Item : std::uint8_t {
#define X(id, ...) id,
#include "vocab/protools/menus/popup_time_value.def"
#undef X
};
}  // namespace TimeValue

// Print an application's accessibility tree.
struct Dump {
  std::int32_t max_depth = -1;  // negative: unlimited
  std::int32_t delay_ms = 0;
  bool show_actions = true;
  macos::actions::App target = macos::actions::App::Protools;
  bool operator==(const Dump&) const = default;
};

// Open a popup, print its entries, close it.
struct DumpPopup {
  std::string id;  // required
  std::optional<std::string> match_value;
  std::int32_t timeout_ms = 2000;
  bool operator==(const DumpPopup&) const = default;
};

// Report the element that carries an accessibility identifier.
struct Find {
  std::string id;  // required
  macos::actions::App target = macos::actions::App::Protools;
  bool operator==(const Find&) const = default;
};

// Choose a title path in any popup, found by the identifier of the control that opens it.
struct Popup {
  std::string id;                 // required
  std::vector<std::string> path;  // required
  ItemState state = ItemState::toggle;
  std::int32_t timeout_ms = 2000;
  macos::actions::App target = macos::actions::App::Protools;
  bool operator==(const Popup&) const = default;
};

// One alternative per tag of `describe::Union<Commands>` below, in the same order; the
// `ItemCommand` alternatives are the popup lists.
struct Commands {
  std::variant<menubar::Commands, ItemCommand<TrackList::Item>, ItemCommand<GroupList::Item>,
               ItemCommand<ClipList::Item>, ItemCommand<ClipFilter::Item>, ItemCommand<TrackName::Item>,
               ItemCommand<TimeValue::Item>, ItemCommand<TimeValue::Item>, Dump, DumpPopup, describe::NoFields, Find,
               describe::NoFields, Popup>
      value;
  bool operator==(const Commands&) const = default;
};

}  // namespace zimbrel::protools::menus::menus

namespace zimbrel::describe {

template <>
struct Enum<protools::menus::menus::TrackList::Item> {
  using E = protools::menus::menus::TrackList::Item;
  static constexpr std::string_view name = "protools.menus.menus.TrackList.Item";
  static constexpr std::array members{
#define X(id, ...) Member<E>{#id, E::id},
#include "vocab/protools/menus/popup_track_list.def"
#undef X
  };
};
template <>
struct Titles<protools::menus::menus::TrackList::Item> {
  static constexpr std::array paths{
#define X(id, ...) TitlePath{__VA_ARGS__},
#include "vocab/protools/menus/popup_track_list.def"
#undef X
  };
  static_assert(paths.size() == Enum<protools::menus::menus::TrackList::Item>::members.size());
};

template <>
struct Enum<protools::menus::menus::GroupList::Item> {
  using E = protools::menus::menus::GroupList::Item;
  static constexpr std::string_view name = "protools.menus.menus.GroupList.Item";
  static constexpr std::array members{
#define X(id, ...) Member<E>{#id, E::id},
#include "vocab/protools/menus/popup_group_list.def"
#undef X
  };
};
template <>
struct Titles<protools::menus::menus::GroupList::Item> {
  static constexpr std::array paths{
#define X(id, ...) TitlePath{__VA_ARGS__},
#include "vocab/protools/menus/popup_group_list.def"
#undef X
  };
  static_assert(paths.size() == Enum<protools::menus::menus::GroupList::Item>::members.size());
};

template <>
struct Enum<protools::menus::menus::ClipList::Item> {
  using E = protools::menus::menus::ClipList::Item;
  static constexpr std::string_view name = "protools.menus.menus.ClipList.Item";
  static constexpr std::array members{
#define X(id, ...) Member<E>{#id, E::id},
#include "vocab/protools/menus/popup_clip_list.def"
#undef X
  };
};
template <>
struct Titles<protools::menus::menus::ClipList::Item> {
  static constexpr std::array paths{
#define X(id, ...) TitlePath{__VA_ARGS__},
#include "vocab/protools/menus/popup_clip_list.def"
#undef X
  };
  static_assert(paths.size() == Enum<protools::menus::menus::ClipList::Item>::members.size());
};

template <>
struct Enum<protools::menus::menus::ClipFilter::Item> {
  using E = protools::menus::menus::ClipFilter::Item;
  static constexpr std::string_view name = "protools.menus.menus.ClipFilter.Item";
  static constexpr std::array members{
#define X(id, ...) Member<E>{#id, E::id},
#include "vocab/protools/menus/popup_clip_filter.def"
#undef X
  };
};
template <>
struct Titles<protools::menus::menus::ClipFilter::Item> {
  static constexpr std::array paths{
#define X(id, ...) TitlePath{__VA_ARGS__},
#include "vocab/protools/menus/popup_clip_filter.def"
#undef X
  };
  static_assert(paths.size() == Enum<protools::menus::menus::ClipFilter::Item>::members.size());
};

template <>
struct Enum<protools::menus::menus::TrackName::Item> {
  using E = protools::menus::menus::TrackName::Item;
  static constexpr std::string_view name = "protools.menus.menus.TrackName.Item";
  static constexpr std::array members{
#define X(id, ...) Member<E>{#id, E::id},
#include "vocab/protools/menus/popup_track_name.def"
#undef X
  };
};
template <>
struct Titles<protools::menus::menus::TrackName::Item> {
  static constexpr std::array paths{
#define X(id, ...) TitlePath{__VA_ARGS__},
#include "vocab/protools/menus/popup_track_name.def"
#undef X
  };
  static_assert(paths.size() == Enum<protools::menus::menus::TrackName::Item>::members.size());
};

template <>
struct Enum<protools::menus::menus::TimeValue::Item> {
  using E = protools::menus::menus::TimeValue::Item;
  static constexpr std::string_view name = "protools.menus.menus.TimeValue.Item";
  static constexpr std::array members{
#define X(id, ...) Member<E>{#id, E::id},
#include "vocab/protools/menus/popup_time_value.def"
#undef X
  };
};
template <>
struct Titles<protools::menus::menus::TimeValue::Item> {
  static constexpr std::array paths{
#define X(id, ...) TitlePath{__VA_ARGS__},
#include "vocab/protools/menus/popup_time_value.def"
#undef X
  };
  static_assert(paths.size() == Enum<protools::menus::menus::TimeValue::Item>::members.size());
};

template <>
struct Record<protools::menus::menus::Dump> {
  using R = protools::menus::menus::Dump;
  static constexpr std::string_view name = "protools.menus.menus.Dump";
  static constexpr auto fields = std::tuple{field("max_depth", &R::max_depth), field("delay_ms", &R::delay_ms),
                                            field("show_actions", &R::show_actions), field("target", &R::target)};
};

template <>
struct Record<protools::menus::menus::DumpPopup> {
  using R = protools::menus::menus::DumpPopup;
  static constexpr std::string_view name = "protools.menus.menus.DumpPopup";
  static constexpr auto fields = std::tuple{field("id", &R::id, Presence::required),
                                            field("match_value", &R::match_value), field("timeout_ms", &R::timeout_ms)};
};

template <>
struct Record<protools::menus::menus::Find> {
  using R = protools::menus::menus::Find;
  static constexpr std::string_view name = "protools.menus.menus.Find";
  static constexpr auto fields = std::tuple{field("id", &R::id, Presence::required), field("target", &R::target)};
};

template <>
struct Record<protools::menus::menus::Popup> {
  using R = protools::menus::menus::Popup;
  static constexpr std::string_view name = "protools.menus.menus.Popup";
  static constexpr auto fields =
      std::tuple{field("id", &R::id, Presence::required), field("path", &R::path, Presence::required),
                 field("state", &R::state), field("timeout_ms", &R::timeout_ms), field("target", &R::target)};
};

template <>
struct Union<protools::menus::menus::Commands> {
  static constexpr std::string_view name = "protools.menus.menus.Commands";
  static constexpr std::array<std::string_view, 14> tags = {
      "menu_bar",   "track_list", "group_list", "clip_list", "clip_filter", "track_name", "nudge_value",
      "grid_value", "dump",       "dump_popup", "verify",    "find",        "probe",      "popup"};
};

}  // namespace zimbrel::describe

namespace zimbrel::protools::menus::menus {

// The popup each list command opens: its tag in `Commands`, the accessibility identifier of
// the control that opens it, and whether that control is the first selected track's own.
// `paths` are the title paths of the list's items, indexed by the item's value.
struct PopupList {
  std::size_t tag;
  std::string_view name;
  const char* id;  // NUL-terminated
  bool per_track;
  std::span<const describe::TitlePath> paths;
};

template <class Item>
constexpr std::span<const describe::TitlePath> item_paths() {
  return describe::Titles<Item>::paths;
}

inline constexpr std::array<PopupList, 7> popup_lists = {{
    {1, "track_list", "SHlb", false, item_paths<TrackList::Item>()},
    {2, "group_list", "EGlb", false, item_paths<GroupList::Item>()},
    {3, "clip_list", "ARlc", false, item_paths<ClipList::Item>()},
    {4, "clip_filter", "SBfb", false, item_paths<ClipFilter::Item>()},
    {5, "track_name", "name", true, item_paths<TrackName::Item>()},
    {6, "nudge_value", "sta0", false, item_paths<TimeValue::Item>()},
    {7, "grid_value", "Valu", false, item_paths<TimeValue::Item>()},
}};

// The popup of a list command, by its tag in `Commands` (1-7).
constexpr const PopupList* popup_list(std::size_t tag) {
  return tag >= 1 && tag <= popup_lists.size() ? &popup_lists[tag - 1] : nullptr;
}

}  // namespace zimbrel::protools::menus::menus
