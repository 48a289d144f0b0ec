/*
 * Builds the nine menu-bar item enums and their `describe` tables from per-menu .def files. Each
 * row `X(id, titles...)` is expanded three times: into an enumerator, into a `Member` entry and
 * into a `TitlePath`. As a result, an item's enum value is also its index in both arrays.
 * `Commands` is a variant of `ItemCommand` over the nine enums, with tags from `Union<Commands>`.
 * `menu_list` gathers each menu's tag, top-level title and paths, and `title_path` resolves a
 * command to the path it presses. The order of the nine menus must agree across the variant, the
 * tags and `menu_list`.
 */
#pragma once
// The nine menu-bar menus: one item enumeration per menu, each member with its title path
// (the menu's own title, then one or two item titles). The rows of menubar_<menu>.def are the
// one list of each menu: they give the members, their names and their paths.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <variant>

#include "vocab/hotkeys/describe.hpp"
#include "vocab/protools/menus/item_command.hpp"

namespace zimbrel::protools::menus::menubar {

namespace File {
// Enumerators take implicit values 0, 1, 2… in row order; this is what lets `paths[value]` find an
// item's title path. The `std::uint8_t` base limits a menu to 256 rows.
enum class Item : std::uint8_t {
// Only the first argument is kept here; the title arguments fall into the variadic part and are
// dropped. The `#undef` after the include lets the next block define `X` again.
#define X(id, ...) id,
#include "vocab/protools/menus/menubar_file.def"
#undef X
};
}  // namespace File

namespace Edit {
enum class Item : std::uint8_t {
#define X(id, ...) id,
#include "vocab/protools/menus/menubar_edit.def"
#undef X
};
}  // namespace Edit

namespace View {
enum class Item : std::uint8_t {
#define X(id, ...) id,
#include "vocab/protools/menus/menubar_view.def"
#undef X
};
}  // namespace View

namespace Track {
enum class Item : std::uint8_t {
#define X(id, ...) id,
#include "vocab/protools/menus/menubar_track.def"
#undef X
};
}  // namespace Track

namespace Clip {
enum class Item : std::uint8_t {
#define X(id, ...) id,
#include "vocab/protools/menus/menubar_clip.def"
#undef X
};
}  // namespace Clip

namespace Event {
enum class Item : std::uint8_t {
#define X(id, ...) id,
#include "vocab/protools/menus/menubar_event.def"
#undef X
};
}  // namespace Event

namespace Options {
enum class Item : std::uint8_t {
#define X(id, ...) id,
#include "vocab/protools/menus/menubar_options.def"
#undef X
};
}  // namespace Options

namespace Setup {
enum class Item : std::uint8_t {
#define X(id, ...) id,
#include "vocab/protools/menus/menubar_setup.def"
#undef X
};
}  // namespace Setup

namespace Window {
enum class Item : std::uint8_t {
#define X(id, ...) id,
#include "vocab/protools/menus/menubar_window.def"
#undef X
};
}  // namespace Window

// Tags: file, edit, view, track, clip, event, options, setup, window.
struct Commands {
  // Each alternative is a distinct type because its enum differs, so the active menu can be read
  // from the variant index alone. Here index 0 is File and index 8 is Window.
  std::variant<menus::ItemCommand<File::Item>, menus::ItemCommand<Edit::Item>, menus::ItemCommand<View::Item>,
               menus::ItemCommand<Track::Item>, menus::ItemCommand<Clip::Item>, menus::ItemCommand<Event::Item>,
               menus::ItemCommand<Options::Item>, menus::ItemCommand<Setup::Item>, menus::ItemCommand<Window::Item>>
      value;
  // Equality first compares which menu is active, then the item and the press state.
  bool operator==(const Commands&) const = default;
};

}  // namespace zimbrel::protools::menus::menubar

namespace zimbrel::describe {

// Gives `describe` a dotted name for each menu's enum; the same pattern repeats for all nine menus
// below.
template <>
struct Enum<protools::menus::menubar::File::Item> {
  using E = protools::menus::menubar::File::Item;
  static constexpr std::string_view name = "protools.menus.menubar.File.Item";
  // A row such as `X(close, "File", "Close")` becomes `Member<E>{"close", E::close}`, so member
  // names are the identifiers exactly as written in the .def file.
  static constexpr std::array members{
#define X(id, ...) Member<E>{#id, E::id},
#include "vocab/protools/menus/menubar_file.def"
#undef X
  };
};
template <>
struct Titles<protools::menus::menubar::File::Item> {
  // Receives only the title arguments, that is, the menu title followed by one or two item titles.
  // The array element type is deduced from `TitlePath`.
  static constexpr std::array paths{
#define X(id, ...) TitlePath{__VA_ARGS__},
#include "vocab/protools/menus/menubar_file.def"
#undef X
  };
  // Checks at compile time that both expansions of the .def file produced the same number of
  // entries. This keeps index `i` of `members` and `paths` pointing at the same item.
  static_assert(paths.size() == Enum<protools::menus::menubar::File::Item>::members.size());
};

template <>
struct Enum<protools::menus::menubar::Edit::Item> {
  using E = protools::menus::menubar::Edit::Item;
  static constexpr std::string_view name = "protools.menus.menubar.Edit.Item";
  static constexpr std::array members{
#define X(id, ...) Member<E>{#id, E::id},
#include "vocab/protools/menus/menubar_edit.def"
#undef X
  };
};
template <>
struct Titles<protools::menus::menubar::Edit::Item> {
  static constexpr std::array paths{
#define X(id, ...) TitlePath{__VA_ARGS__},
#include "vocab/protools/menus/menubar_edit.def"
#undef X
  };
  static_assert(paths.size() == Enum<protools::menus::menubar::Edit::Item>::members.size());
};

template <>
struct Enum<protools::menus::menubar::View::Item> {
  using E = protools::menus::menubar::View::Item;
  static constexpr std::string_view name = "protools.menus.menubar.View.Item";
  static constexpr std::array members{
#define X(id, ...) Member<E>{#id, E::id},
#include "vocab/protools/menus/menubar_view.def"
#undef X
  };
};
template <>
struct Titles<protools::menus::menubar::View::Item> {
  static constexpr std::array paths{
#define X(id, ...) TitlePath{__VA_ARGS__},
#include "vocab/protools/menus/menubar_view.def"
#undef X
  };
  static_assert(paths.size() == Enum<protools::menus::menubar::View::Item>::members.size());
};

template <>
struct Enum<protools::menus::menubar::Track::Item> {
  using E = protools::menus::menubar::Track::Item;
  static constexpr std::string_view name = "protools.menus.menubar.Track.Item";
  static constexpr std::array members{
#define X(id, ...) Member<E>{#id, E::id},
#include "vocab/protools/menus/menubar_track.def"
#undef X
  };
};
template <>
struct Titles<protools::menus::menubar::Track::Item> {
  static constexpr std::array paths{
#define X(id, ...) TitlePath{__VA_ARGS__},
#include "vocab/protools/menus/menubar_track.def"
#undef X
  };
  static_assert(paths.size() == Enum<protools::menus::menubar::Track::Item>::members.size());
};

template <>
struct Enum<protools::menus::menubar::Clip::Item> {
  using E = protools::menus::menubar::Clip::Item;
  static constexpr std::string_view name = "protools.menus.menubar.Clip.Item";
  static constexpr std::array members{
#define X(id, ...) Member<E>{#id, E::id},
#include "vocab/protools/menus/menubar_clip.def"
#undef X
  };
};
template <>
struct Titles<protools::menus::menubar::Clip::Item> {
  static constexpr std::array paths{
#define X(id, ...) TitlePath{__VA_ARGS__},
#include "vocab/protools/menus/menubar_clip.def"
#undef X
  };
  static_assert(paths.size() == Enum<protools::menus::menubar::Clip::Item>::members.size());
};

template <>
struct Enum<protools::menus::menubar::Event::Item> {
  using E = protools::menus::menubar::Event::Item;
  static constexpr std::string_view name = "protools.menus.menubar.Event.Item";
  static constexpr std::array members{
#define X(id, ...) Member<E>{#id, E::id},
#include "vocab/protools/menus/menubar_event.def"
#undef X
  };
};
template <>
struct Titles<protools::menus::menubar::Event::Item> {
  static constexpr std::array paths{
#define X(id, ...) TitlePath{__VA_ARGS__},
#include "vocab/protools/menus/menubar_event.def"
#undef X
  };
  static_assert(paths.size() == Enum<protools::menus::menubar::Event::Item>::members.size());
};

template <>
struct Enum<protools::menus::menubar::Options::Item> {
  using E = protools::menus::menubar::Options::Item;
  static constexpr std::string_view name = "protools.menus.menubar.Options.Item";
  static constexpr std::array members{
#define X(id, ...) Member<E>{#id, E::id},
#include "vocab/protools/menus/menubar_options.def"
#undef X
  };
};
template <>
struct Titles<protools::menus::menubar::Options::Item> {
  static constexpr std::array paths{
#define X(id, ...) TitlePath{__VA_ARGS__},
#include "vocab/protools/menus/menubar_options.def"
#undef X
  };
  static_assert(paths.size() == Enum<protools::menus::menubar::Options::Item>::members.size());
};

template <>
struct Enum<protools::menus::menubar::Setup::Item> {
  using E = protools::menus::menubar::Setup::Item;
  static constexpr std::string_view name = "protools.menus.menubar.Setup.Item";
  static constexpr std::array members{
#define X(id, ...) Member<E>{#id, E::id},
#include "vocab/protools/menus/menubar_setup.def"
#undef X
  };
};
template <>
struct Titles<protools::menus::menubar::Setup::Item> {
  static constexpr std::array paths{
#define X(id, ...) TitlePath{__VA_ARGS__},
#include "vocab/protools/menus/menubar_setup.def"
#undef X
  };
  static_assert(paths.size() == Enum<protools::menus::menubar::Setup::Item>::members.size());
};

template <>
struct Enum<protools::menus::menubar::Window::Item> {
  using E = protools::menus::menubar::Window::Item;
  static constexpr std::string_view name = "protools.menus.menubar.Window.Item";
  static constexpr std::array members{
#define X(id, ...) Member<E>{#id, E::id},
#include "vocab/protools/menus/menubar_window.def"
#undef X
  };
};
template <>
struct Titles<protools::menus::menubar::Window::Item> {
  static constexpr std::array paths{
#define X(id, ...) TitlePath{__VA_ARGS__},
#include "vocab/protools/menus/menubar_window.def"
#undef X
  };
  static_assert(paths.size() == Enum<protools::menus::menubar::Window::Item>::members.size());
};

template <>
struct Union<protools::menus::menubar::Commands> {
  static constexpr std::string_view name = "protools.menus.menubar.Commands";
  // Positions match the variant alternatives, so `tags[4]` ("clip") names
  // `ItemCommand<Clip::Item>` at index 4.
  static constexpr std::array<std::string_view, 9> tags = {"file",  "edit",    "view",  "track", "clip",
                                                           "event", "options", "setup", "window"};
};

}  // namespace zimbrel::describe

namespace zimbrel::protools::menus::menubar {

// The nine menus in tag order: tag, the menu's own title, and its items' title paths indexed by
// the item's value.
struct Menu {
  // Equal to the `Union<Commands>` tag at the same position.
  std::string_view tag;
  // A string literal, so it lives for the whole program and can go to interfaces that take C
  // strings.
  const char* title;  // NUL-terminated
  // A non-owning view over the static `Titles<...>::paths` array of that menu.
  std::span<const describe::TitlePath> paths;
};

// Entries follow the variant's alternative order, so `menu_list[command.value.index()]` is the
// menu of a `Commands` value.
inline constexpr std::array<Menu, 9> menu_list = {{
    {"file", "File", describe::Titles<File::Item>::paths},
    {"edit", "Edit", describe::Titles<Edit::Item>::paths},
    {"view", "View", describe::Titles<View::Item>::paths},
    {"track", "Track", describe::Titles<Track::Item>::paths},
    {"clip", "Clip", describe::Titles<Clip::Item>::paths},
    {"event", "Event", describe::Titles<Event::Item>::paths},
    {"options", "Options", describe::Titles<Options::Item>::paths},
    {"setup", "Setup", describe::Titles<Setup::Item>::paths},
    {"window", "Window", describe::Titles<Window::Item>::paths},
}};

// The title path a menu-bar command presses.
constexpr const describe::TitlePath& title_path(const Commands& command) {
  // The explicit `const describe::TitlePath&` return type is required. Without it, the lambda
  // would deduce a `TitlePath` by value, and `title_path` would return a reference to a temporary.
  return std::visit([](const auto& c) -> const describe::TitlePath& { return describe::title_path(c.item); },
                    command.value);
}

}  // namespace zimbrel::protools::menus::menubar
