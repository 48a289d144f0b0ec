// A record that a configuration leaves empty holds the vocabulary's defaults.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vocab/event_tap/midi.hpp"
#include "vocab/event_tap/multitap.hpp"
#include "vocab/hotkeys/command.hpp"
#include "vocab/hotkeys/hotkey.hpp"
#include "vocab/main/trigger.hpp"

namespace {

using namespace zimbrel;
using macos::actions::App;

// A default Command has no app and no key, empty control strings, toggle on and no modifiers. Its
// menu_path is not empty: it holds one empty string, so comparing it with an empty vector would
// fail.
TEST(VocabDefaults, MacosCommand) {
  const macos::actions::Command c;
  EXPECT_EQ(c.app, std::nullopt);
  EXPECT_EQ(c.window, "");
  EXPECT_EQ(c.button, "");
  EXPECT_EQ(c.checkbox, "");
  EXPECT_EQ(c.text, "");
  EXPECT_TRUE(c.toggle);
  EXPECT_EQ(c.menu_path, std::vector<std::string>{""});
  EXPECT_EQ(c.key, std::nullopt);
  EXPECT_TRUE(c.modifiers.empty());
}

// Three of SendToDaw's optional booleans default to engaged values (false, false, true) rather
// than to nullopt, while daw starts disengaged. SelectDaw's daw is App::None, a plain member
// rather than an empty optional.
TEST(VocabDefaults, SoundminerRecords) {
  const soundminer::soundminer::SendToDaw s;
  EXPECT_EQ(s.daw, std::nullopt);
  EXPECT_EQ(s.command, "Spot To DAW");
  EXPECT_EQ(s.reference_original, std::optional<bool>(false));
  EXPECT_EQ(s.original_sample_rate, std::optional<bool>(false));
  EXPECT_EQ(s.spot_as_region, std::optional<bool>(true));
  EXPECT_FALSE(s.launch);
  EXPECT_FALSE(s.selection);
  EXPECT_EQ(soundminer::soundminer::SelectDaw{}.daw, App::None);
}

TEST(VocabDefaults, EditRecords) {
  const protools::edit::Crossfade x;
  EXPECT_FALSE(x.snap_to_grid);
  EXPECT_EQ(x.adjust_selection, 0.0f);
  EXPECT_FALSE(x.fill_selection);
  EXPECT_TRUE(x.fade_automation);
  EXPECT_EQ(x.fade_preset, std::optional<std::string>("Velt Default"));
  // Resetting only fade_preset leaves every other field at its default. The inequality can
  // therefore come only from the optional's engagement, which shows that equality compares
  // engagement as well as the value.
  protools::edit::Crossfade cleared;
  cleared.fade_preset.reset();
  EXPECT_NE(cleared, x) << "an explicit null differs from the default";

  // BetweenMarkers differs from Crossfade on the fields they share: snapping is on and
  // adjust_selection is 1.0 rather than 0.0.
  const protools::edit::BetweenMarkers b;
  EXPECT_EQ(b.lane, "BG");
  EXPECT_TRUE(b.snap_to_grid);
  EXPECT_EQ(b.adjust_selection, 1.0f);
  EXPECT_EQ(b.preset, "BG Default");
}

TEST(VocabDefaults, MarkerRecords) {
  const protools::markers::QuickMarker q;
  EXPECT_EQ(q.number, 0u);
  EXPECT_EQ(q.name, std::nullopt);
  EXPECT_EQ(q.color, protools::markers::Color::magenta);
  // Magenta's underlying value is 4, which agrees with the colour enumeration running from one in
  // declaration order, as the describe tests check.
  EXPECT_EQ(static_cast<int>(q.color), 4);
  EXPECT_EQ(q.action, protools::markers::QuickMarker::Action::GoTo);
  EXPECT_EQ(q.offset, 31000u);
  const protools::markers::Goto g;
  EXPECT_EQ(g.direction, protools::markers::Goto::Direction::Next);
  EXPECT_EQ(g.ruler, std::nullopt);
  EXPECT_FALSE(g.select);
  EXPECT_EQ(protools::protools::VersionUp{}.tag, std::nullopt);
}

TEST(VocabDefaults, MenuRecords) {
  namespace mm = protools::menus::menus;
  // ItemCommand over any item table starts in the toggle state. Toggle is the first of three
  // states and off, the last, has value 2, so ItemState is numbered from zero.
  EXPECT_EQ(mm::ItemCommand<mm::TrackList::Item>{}.state, mm::ItemState::toggle);
  EXPECT_EQ(static_cast<std::int32_t>(mm::ItemState::off), 2);
  const mm::Popup p;
  EXPECT_EQ(p.state, mm::ItemState::toggle);
  EXPECT_EQ(p.timeout_ms, 2000);
  EXPECT_EQ(p.target, App::Protools);
  // Dump's depth defaults to -1 and its delay to zero, and it shares Popup's default target.
  const mm::Dump d;
  EXPECT_EQ(d.max_depth, -1);
  EXPECT_EQ(d.delay_ms, 0);
  EXPECT_TRUE(d.show_actions);
  EXPECT_EQ(d.target, App::Protools);
  const mm::DumpPopup dp;
  EXPECT_EQ(dp.match_value, std::nullopt);
  EXPECT_EQ(dp.timeout_ms, 2000);
  EXPECT_EQ(mm::Find{}.target, App::Protools);
}

TEST(VocabDefaults, UcsAndBindingRecords) {
  const ucs::ucs::Command u;
  EXPECT_EQ(u.language, ucs::ucs::Language::english);
  EXPECT_FALSE(u.autocopy);
  EXPECT_FALSE(u.add_underscore);
  EXPECT_FALSE(u.minimal);

  const hotkeys::Hotkey h;
  // Each Hotkey field is tested in boolean context, so every one of the eight must start
  // disengaged.
  EXPECT_FALSE(h.name || h.key || h.modifiers || h.midi || h.apps || h.multitap || h.window || h.command);

  const event_tap::multitap::TapItem t;
  EXPECT_EQ(t.name, std::nullopt);
  EXPECT_EQ(t.parent_menu, std::nullopt);
  EXPECT_EQ(t.root_menu, "AudioSuite");
  // The three flags are joined with ||, so all must be false. root_menu is the only TapItem field
  // with a non-empty default.
  EXPECT_FALSE(t.analyze || t.render || t.close);
  EXPECT_EQ(t.command, std::nullopt);

  const event_tap::midi::MidiTrigger m;
  EXPECT_FALSE(m.channel || m.velocity || m.device);
  const event_tap::keys::KeyTrigger k;
  EXPECT_FALSE(k.key || k.command || k.option || k.control || k.shift);
}

TEST(VocabValues, CommandsCompareByTagAndPayload) {
  namespace mm = protools::menus::menus;
  // The lambda selects the menus Commands alternative by tag position and leaves it
  // value-initialised, since its callback does nothing. Two results can then differ only in which
  // alternative is active.
  auto popup_command = [](std::size_t tag) {
    mm::Commands c;
    describe::emplace_tag(c, tag, [](auto&) {});
    return c;
  };
  // nudge_value and grid_value carry the same payload type but are different tags.
  EXPECT_NE(popup_command(6), popup_command(7));
  EXPECT_NE(popup_command(10), popup_command(12));  // verify, probe
  EXPECT_EQ(popup_command(6), popup_command(6));

  // The copy compares equal until the single empty element of menu_path is overwritten. This
  // proves that equality reaches into the payload's vector.
  hotkeys::Command a{macos::actions::Command{}};
  hotkeys::Command b = a;
  EXPECT_EQ(a, b);
  std::get<macos::actions::Command>(b.value).menu_path[0] = "File";
  EXPECT_NE(a, b);
  // tag_name reports the tag of the active alternative: "macos" for an actions Command and
  // "config" for a config::Command value.
  EXPECT_EQ(describe::tag_name(a), "macos");
  EXPECT_EQ(describe::tag_name(hotkeys::Command{config::Command::Reload}), "config");
}

}  // namespace
