#pragma once
// The `macos` branch of the command vocabulary: target applications and generic actions.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vocab/event_tap/keys.hpp"
#include "vocab/hotkeys/describe.hpp"

namespace zimbrel::macos::actions {

// Target applications (values 0-8), each with its bundle identifier, where two versions exist
// the older version's identifier (used when the newer one is not installed), and the name it is
// shown by in the hot-key list and in Soundminer's "DAW" menu. `None` stands for the empty
// bundle identifier.
#define ZIMBREL_ACTIONS_APP(X)                                                                        \
  X(Protools, "com.avid.ProTools", nullptr, "Pro Tools")                                              \
  X(Reaper, "com.cockos.reaper", nullptr, "Soundminer Reaper Extension")                              \
  X(Soundminer, "com.soundminer.v7", "com.soundminer.v6", "Soundminer")                               \
  X(Rx, "com.izotope.RX11", "com.izotope.RX10", "iZotope RX 11")                                      \
  X(Sorvane, "com.tamberlin.sorvane", nullptr, "Sorvane")                                             \
  X(Matchbox, "com.thecargocult.matchbox", nullptr, "Matchbox")                                       \
  X(Envy, "com.thecargocult.envyeditor", nullptr, "Envy")                                             \
  X(Spectralayers, "com.Steinberg.SpectraLayers13", "com.Steinberg.SpectraLayers12", "SpectraLayers") \
  X(None, "", nullptr, "    No DAW    ")
enum class App : std::uint8_t { ZIMBREL_ACTIONS_APP(ZIMBREL_ENUM_ID) };

// An application's bundle identifiers: the newer version's, and the older version's or null.
struct AppBundle {
  const char* newer;
  const char* older;
};

constexpr AppBundle app_bundle(App app) {
  switch (app) {
#define ZIMBREL_ACTIONS_APP_BUNDLE(id, newer, older, name) \
  case App::id: return {newer, older};
    ZIMBREL_ACTIONS_APP(ZIMBREL_ACTIONS_APP_BUNDLE)
#undef ZIMBREL_ACTIONS_APP_BUNDLE
  }
  return {"", nullptr};
}

// The name the application is shown by.
constexpr std::string_view app_name(App app) {
  switch (app) {
#define ZIMBREL_ACTIONS_APP_NAME(id, newer, older, name) \
  case App::id: return name;
    ZIMBREL_ACTIONS_APP(ZIMBREL_ACTIONS_APP_NAME)
#undef ZIMBREL_ACTIONS_APP_NAME
  }
  return "";
}

#define ZIMBREL_ACTIONS_ACTION(X) \
  X(keypress)                     \
  X(press_button)                 \
  X(close_window)                 \
  X(set_checkbox)                 \
  X(click_menu)                   \
  X(applescript)                  \
  X(focus_window)                 \
  X(quit)                         \
  X(launch)                       \
  X(print_current_app)            \
  X(print_current_window)         \
  X(debug_focused_element)        \
  X(eject_all_drives)             \
  X(show_hotkeys)
enum class Action : std::uint8_t { ZIMBREL_ACTIONS_ACTION(ZIMBREL_ENUM_ID) };

struct Command {
  std::optional<App> app;
  std::string window;
  std::string button;
  std::string checkbox;
  std::string text;
  bool toggle = true;
  std::vector<std::string> menu_path = {std::string()};  // one empty title
  std::optional<event_tap::keys::Code> key;
  std::vector<event_tap::keys::Modifier> modifiers;
  Action command = Action::keypress;  // required
  bool operator==(const Command&) const = default;
};

}  // namespace zimbrel::macos::actions

namespace zimbrel::describe {

template <>
struct Enum<macos::actions::App> {
  using E = macos::actions::App;
  static constexpr std::string_view name = "macos.actions.App";
  static constexpr std::array members{ZIMBREL_ACTIONS_APP(ZIMBREL_ENUM_MEMBER)};
};

template <>
struct Enum<macos::actions::Action> {
  using E = macos::actions::Action;
  static constexpr std::string_view name = "macos.actions.Action";
  static constexpr std::array members{ZIMBREL_ACTIONS_ACTION(ZIMBREL_ENUM_MEMBER)};
};

template <>
struct Record<macos::actions::Command> {
  using R = macos::actions::Command;
  static constexpr std::string_view name = "macos.actions.Command";
  static constexpr auto fields = std::tuple{
      field("app", &R::app),
      field("window", &R::window),
      field("button", &R::button),
      field("checkbox", &R::checkbox),
      field("text", &R::text),
      field("toggle", &R::toggle),
      field("menu_path", &R::menu_path),
      field("key", &R::key),
      field("modifiers", &R::modifiers),
      field("command", &R::command, Presence::required),
  };
};

}  // namespace zimbrel::describe
