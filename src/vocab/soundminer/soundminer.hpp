/*
 * Soundminer command vocabulary: a spot request record, a raw Apple event, a field-less entry, a
 * DAW selector and a launch-profile enum, held in the five-way variant `Commands`. The `describe`
 * records list each struct's fields in declaration order. `Event` marks both of its fields
 * required, while the other records leave every field optional.
 */
#pragma once
// The `soundminer` branch of the command vocabulary.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "vocab/hotkeys/describe.hpp"
#include "vocab/macos/actions.hpp"

namespace zimbrel::soundminer::soundminer {

struct SendToDaw {
  // Unlike `SelectDaw::daw`, this field has no default app; it stays empty unless set.
  std::optional<macos::actions::App> daw;
  std::string command = "Spot To DAW";
  // The three `std::optional<bool>` fields have three states each: absent, false and true. They
  // start engaged, so "unset" means explicitly reset to `std::nullopt`, not left at the default.
  std::optional<bool> reference_original = false;
  std::optional<bool> original_sample_rate = false;
  std::optional<bool> spot_as_region = true;
  bool launch = false;
  bool selection = false;
  bool operator==(const SendToDaw&) const = default;
};

// One Apple event of class "SNDM".
struct Event {
  std::string id;      // required: the four-character event code
  // Marked required in its `describe` record even though the struct gives it a default of false.
  bool param = false;  // required
  bool operator==(const Event&) const = default;
};

struct SelectDaw {
  // Defaults to `App::None`, not to an empty optional as in `SendToDaw`.
  macos::actions::App daw = macos::actions::App::None;
  bool operator==(const SelectDaw&) const = default;
};

#define ZIMBREL_SOUNDMINER_LAUNCH_PROFILE(X) X(Ambrisk) X(Quorrel) X(Velt)
enum class LaunchProfile : std::uint8_t { ZIMBREL_SOUNDMINER_LAUNCH_PROFILE(ZIMBREL_ENUM_ID) };

// Tags: send_to_daw, apple_event, select_spotting_folder, select_daw, launch.
struct Commands {
  // Index 2, `describe::NoFields`, is the "select_spotting_folder" tag, which carries no data.
  std::variant<SendToDaw, Event, describe::NoFields, SelectDaw, LaunchProfile> value;
  bool operator==(const Commands&) const = default;
};

}  // namespace zimbrel::soundminer::soundminer

namespace zimbrel::describe {

template <>
struct Record<soundminer::soundminer::SendToDaw> {
  using R = soundminer::soundminer::SendToDaw;
  static constexpr std::string_view name = "soundminer.soundminer.SendToDaw";
  static constexpr auto fields = std::tuple{
      field("daw", &R::daw),
      field("command", &R::command),
      field("reference_original", &R::reference_original),
      field("original_sample_rate", &R::original_sample_rate),
      field("spot_as_region", &R::spot_as_region),
      field("launch", &R::launch),
      field("selection", &R::selection),
  };
};

template <>
struct Record<soundminer::soundminer::Event> {
  using R = soundminer::soundminer::Event;
  static constexpr std::string_view name = "soundminer.soundminer.Event";
  static constexpr auto fields =
      std::tuple{field("id", &R::id, Presence::required), field("param", &R::param, Presence::required)};
};

template <>
struct Record<soundminer::soundminer::SelectDaw> {
  using R = soundminer::soundminer::SelectDaw;
  static constexpr std::string_view name = "soundminer.soundminer.SelectDaw";
  static constexpr auto fields = std::tuple{field("daw", &R::daw)};
};

template <>
struct Enum<soundminer::soundminer::LaunchProfile> {
  using E = soundminer::soundminer::LaunchProfile;
  static constexpr std::string_view name = "soundminer.soundminer.LaunchProfile";
  static constexpr std::array members{ZIMBREL_SOUNDMINER_LAUNCH_PROFILE(ZIMBREL_ENUM_MEMBER)};
};

template <>
struct Union<soundminer::soundminer::Commands> {
  static constexpr std::string_view name = "soundminer.soundminer.Commands";
  // Positions pair with the variant: "apple_event" is `Event` and "launch" is `LaunchProfile`.
  static constexpr std::array<std::string_view, 5> tags = {"send_to_daw", "apple_event", "select_spotting_folder",
                                                           "select_daw", "launch"};
};

}  // namespace zimbrel::describe
