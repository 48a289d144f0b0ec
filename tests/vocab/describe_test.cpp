// The description traits that the notations' readers and writers walk.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vocab/event_tap/multitap.hpp"
#include "vocab/hotkeys/command.hpp"
#include "vocab/hotkeys/describe.hpp"
#include "vocab/hotkeys/hotkey.hpp"
#include "vocab/main/trigger.hpp"

namespace {

using namespace zimbrel;

// The helper walks R's described fields in declaration order and appends '!' to each required one.
// One vector equality then checks both the order and the presence of every field.
template <class R>
std::vector<std::string> field_names() {
  std::vector<std::string> out;
  describe::for_each_field<R>([&](const auto& f) {
    out.emplace_back(f.name);
    // back() is the name just pushed, so the marker lands on the field being visited.
    if (f.presence == describe::Presence::required) out.back() += '!';
  });
  return out;
}

// The helper checks the member count, the first and last names, and that from_name maps every
// member's name back to its own value. SCOPED_TRACE adds the enumeration's described name to each
// failure.
template <class E>
void check_enum(std::size_t count, std::string_view first, std::string_view last) {
  const auto& m = describe::Enum<E>::members;
  SCOPED_TRACE(std::string(describe::Enum<E>::name));
  // ASSERT returns on a size mismatch, so front() and back() are read only once the table has the
  // expected non-zero count.
  ASSERT_EQ(m.size(), count);
  EXPECT_EQ(m.front().name, first);
  EXPECT_EQ(m.back().name, last);
  for (const auto& member : m) EXPECT_EQ(describe::from_name<E>(member.name), member.value);
}

TEST(VocabDescribe, SmallEnumerations) {
  check_enum<macos::actions::App>(9, "Protools", "None");
  check_enum<macos::actions::Action>(14, "keypress", "show_hotkeys");
  check_enum<config::Command>(5, "Export", "ToggleHotkeys");
  check_enum<ucs::ucs::Language>(20, "english", "korean");
  check_enum<soundminer::soundminer::LaunchProfile>(3, "Ambrisk", "Velt");
  check_enum<protools::protools::Plugin>(4, "Render", "Spectralayers");
  check_enum<protools::protools::Toggle>(6, "EditMode", "Grabber");
  check_enum<protools::protools::ExportSelected>(2, "CopyAudio", "SessionOnly");
  check_enum<protools::protools::Track::Solo>(2, "Clear", "Selected");
  check_enum<protools::protools::Track::Minimize>(2, "All", "Selected");
  check_enum<protools::edit::Conform>(2, "Insert", "Delete");
  check_enum<protools::edit::BetweenMarkers::Action>(6, "Copy", "Clear");
  check_enum<protools::markers::Color>(16, "darkpurple", "black");
  check_enum<protools::markers::QuickMarker::Action>(2, "GoTo", "Set");
  check_enum<protools::markers::Goto::Direction>(3, "Next", "Between");
  check_enum<protools::menus::menus::ItemState>(3, "toggle", "off");
  check_enum<event_tap::midi::Msg>(3, "NoteOff", "CC");
  // These pins show numbering from zero in declaration order: the last of nine App members is 8,
  // of fourteen Actions 13, of twenty Languages 19 and of three Msgs 2.
  EXPECT_EQ(static_cast<int>(macos::actions::App::None), 8);
  EXPECT_EQ(static_cast<int>(macos::actions::Action::show_hotkeys), 13);
  EXPECT_EQ(static_cast<int>(ucs::ucs::Language::korean), 19);
  EXPECT_EQ(static_cast<int>(event_tap::midi::Msg::CC), 2);
}

TEST(VocabDescribe, MarkerColoursRunFromOne) {
  using protools::markers::Color;
  const auto& m = describe::Enum<Color>::members;
  // Colours are numbered from one: member i holds i + 1, so sixteen colours occupy 1 to 16.
  for (std::size_t i = 0; i < m.size(); ++i)
    EXPECT_EQ(static_cast<std::int64_t>(m[i].value), static_cast<std::int64_t>(i + 1));
  // from_value looks a member up by its underlying value and from_position by its index in the
  // table. For Color the two differ by one: value 5 is red, while position 0 is darkpurple (value
  // 1). Neither 0 nor 17 is a value.
  EXPECT_EQ(describe::from_value<Color>(5), Color::red);
  EXPECT_FALSE(describe::from_value<Color>(0));
  EXPECT_FALSE(describe::from_value<Color>(17));
  EXPECT_EQ(describe::from_position<Color>(0), Color::darkpurple);
}

TEST(VocabDescribe, RecordFieldsInDeclarationOrder) {
  using V = std::vector<std::string>;
  EXPECT_EQ(field_names<hotkeys::Hotkey>(),
            (V{"name", "key", "modifiers", "midi", "apps", "multitap", "window", "command"}));
  // MidiTrigger requires msg and note, while channel, velocity and device may be absent.
  EXPECT_EQ(field_names<event_tap::midi::MidiTrigger>(), (V{"msg!", "channel", "note!", "velocity", "device"}));
  EXPECT_EQ(field_names<event_tap::multitap::Multitap>(), (V{"items!"}));
  EXPECT_EQ(field_names<event_tap::multitap::TapItem>(),
            (V{"name!", "parent_menu", "root_menu", "analyze", "render", "close", "command"}));
  EXPECT_EQ(field_names<macos::actions::Command>(),
            (V{"app", "window", "button", "checkbox", "text", "toggle", "menu_path", "key", "modifiers", "command!"}));
  EXPECT_EQ(
      field_names<soundminer::soundminer::SendToDaw>(),
      (V{"daw", "command", "reference_original", "original_sample_rate", "spot_as_region", "launch", "selection"}));
  EXPECT_EQ(field_names<protools::markers::QuickMarker>(), (V{"number", "name", "color", "action", "offset"}));
  EXPECT_EQ(field_names<protools::menus::menus::Popup>(), (V{"id!", "path!", "state", "timeout_ms", "target"}));
  // NoFields describes a record without fields, so the visitor is never called.
  EXPECT_EQ(field_names<describe::NoFields>(), V{});
}

TEST(VocabDescribe, FieldLookupByName) {
  protools::markers::QuickMarker q;
  // with_field finds a field by exact name, passes its descriptor to the visitor and returns the
  // field's position: 4 for offset, the fifth QuickMarker field. The visitor is generic, so the
  // constexpr guard keeps the member-pointer assignment from being compiled for fields of other
  // types.
  const auto found = describe::with_field<protools::markers::QuickMarker>("offset", [&](const auto& f) {
    if constexpr (std::is_same_v<typename std::remove_cvref_t<decltype(f)>::value_type, std::uint32_t>) q.*f.member = 7;
  });
  EXPECT_EQ(found, 4u);
  EXPECT_EQ(q.offset, 7u);
  int calls = 0;
  // A prefix and a capitalised variant both miss and return an empty result without calling the
  // visitor, so calls stays 0.
  EXPECT_FALSE(describe::with_field<protools::markers::QuickMarker>("offse", [&](const auto&) { ++calls; }));
  EXPECT_FALSE(describe::with_field<protools::markers::QuickMarker>("Offset", [&](const auto&) { ++calls; }));
  EXPECT_EQ(calls, 0);
  // field_count is a compile-time count of described fields: ten here, matching the actions
  // Command's field list above.
  EXPECT_EQ(describe::field_count<macos::actions::Command>, 10u);
  EXPECT_EQ(describe::field_count<describe::NoFields>, 0u);
}

TEST(VocabDescribe, UnionTagsMatchVariantAlternatives) {
  // check compares the number of described tags of U with the number of alternatives in its value
  // variant. The pointer argument only carries the type.
  auto check = []<class U>(U*, std::size_t n) {
    EXPECT_EQ(describe::Union<U>::tags.size(), n);
    EXPECT_EQ(std::variant_size_v<decltype(U{}.value)>, n);
  };
  check(static_cast<hotkeys::Command*>(nullptr), 5);
  check(static_cast<protools::protools::Commands*>(nullptr), 9);
  check(static_cast<protools::menus::menus::Commands*>(nullptr), 14);
  check(static_cast<protools::menus::menubar::Commands*>(nullptr), 9);
  check(static_cast<protools::edit::Commands*>(nullptr), 7);
  check(static_cast<protools::protools::Track*>(nullptr), 2);
  check(static_cast<protools::markers::Commands*>(nullptr), 2);
  check(static_cast<soundminer::soundminer::Commands*>(nullptr), 5);
  check(static_cast<main::Trigger*>(nullptr), 2);
  // tag_of returns a tag's position, matched with exact case. grid_value at 7 is the alternative
  // the defaults test builds with popup_command(7).
  EXPECT_EQ(describe::tag_of<protools::menus::menus::Commands>("grid_value"), 7u);
  EXPECT_FALSE(describe::tag_of<protools::menus::menus::Commands>("Grid_value"));
  EXPECT_EQ(describe::tag_of<hotkeys::Command>("ucs"), 4u);

  // A reader picks the tag by its position and fills the payload in place.
  hotkeys::Command c;
  // The generic callback is called with the alternative at position 2 and sets command only when
  // that alternative is the actions Command.
  ASSERT_TRUE(describe::emplace_tag(c, 2, [](auto& payload) {
    if constexpr (std::is_same_v<std::remove_cvref_t<decltype(payload)>, macos::actions::Command>)
      payload.command = macos::actions::Action::quit;
  }));
  EXPECT_EQ(c.value.index(), 2u);
  EXPECT_EQ(std::get<2>(c.value).command, macos::actions::Action::quit);
  // hotkeys::Command has five alternatives at positions 0 to 4, so position 5 is out of range and
  // emplace_tag reports failure.
  EXPECT_FALSE(describe::emplace_tag(c, 5, [](auto&) {}));
}

}  // namespace
