// Matching triggers against bindings on the simulated desktop: the built-in rows' own edge
// cases (shadowing, MIDI from any channel, application and window scopes, hyper), the general
// matching rules on small tables, and what `run` prints and starts.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "config/builtin.hpp"
#include "dispatch_stand_in.hpp"
#include "event_tap/key_tap.hpp"
#include "main/registry.hpp"
#include "main/run.hpp"
#include "main/tap_sequence.hpp"
#include "support/sim_desktop.hpp"
#include "support/stderr_capture.hpp"

namespace zimbrel::main {
namespace {

using event_tap::keys::Code;
using event_tap::keys::Modifier;
using event_tap::midi::MidiTrigger;
using event_tap::midi::Msg;
using hotkeys::Hotkey;
using macos::actions::App;

// Bit flags for key(). For example, Cmd|Shift is 9, and All sets all four flags.
constexpr unsigned Cmd = 1, Opt = 2, Ctrl = 4, Shift = 8, All = 15;

Trigger key(std::optional<Code> code, unsigned mods = 0) {
  return Trigger{event_tap::keys::KeyTrigger{.key = code,
                                             .command = (mods & Cmd) != 0,
                                             .option = (mods & Opt) != 0,
                                             .control = (mods & Ctrl) != 0,
                                             .shift = (mods & Shift) != 0}};
}

// By default the message comes on channel 0 with velocity 100 from a device named "Pad".
Trigger midi(Msg msg, std::uint8_t note, std::uint8_t channel = 0, std::uint8_t velocity = 100,
             std::optional<std::string> device = "Pad") {
  return Trigger{MidiTrigger{.msg = msg, .channel = channel, .note = note, .velocity = velocity, .device = device}};
}

// The built-in row number (from 1) that fires, 0 for none.
int fired_row(const Trigger& t) {
  const Bindings table = config::builtin_bindings();
  // match returns a pointer into the built-in table, which stays valid after the temporary Table
  // is gone. For table[4] the result is row 5.
  const Hotkey* h = match(t, Table(table));
  return h == nullptr ? 0 : static_cast<int>(h - table.data()) + 1;
}

class BuiltinMatching : public ::testing::Test {
 protected:
  test::InstalledDesktop desk;  // Pro Tools running and frontmost, its Edit window focused
};

TEST_F(BuiltinMatching, AllFourModifiersWithEFireEjectInEveryApplication) {
  // Row 33 folds shift, cmd, opt, ctrl to the same four flags but comes later.
  EXPECT_EQ(fired_row(key(Code::e, All)), 5);
  ASSERT_TRUE(desk.sim().person().make_front("com.apple.finder"));
  // Row 5 still fires with Finder in front, so it is not scoped to Pro Tools.
  EXPECT_EQ(fired_row(key(Code::e, All)), 5);
}

TEST_F(BuiltinMatching, MidiNotesFireTheFirstRowFromAnyChannelOrSource) {
  EXPECT_EQ(fired_row(midi(Msg::NoteOn, 75)), 57);
  // Neither channel, velocity nor source changes the result, not even a trigger that names no
  // device.
  EXPECT_EQ(fired_row(midi(Msg::NoteOn, 75, 9, 1, "Keys")), 57);
  EXPECT_EQ(fired_row(midi(Msg::NoteOn, 75, 15, 127, std::nullopt)), 57);
  EXPECT_EQ(fired_row(midi(Msg::NoteOn, 81, 3)), 61);
  EXPECT_EQ(fired_row(key(Code::minus, Ctrl)), 62);  // row 62 still fires by its key
  // The message type must match as well: neither a note-off nor a CC on note 75 fires anything.
  EXPECT_EQ(fired_row(midi(Msg::NoteOff, 75)), 0);
  EXPECT_EQ(fired_row(midi(Msg::CC, 75)), 0);
}

TEST_F(BuiltinMatching, ControlSFollowsTheFrontmostApplication) {
  // Pro Tools is in front and row 66 fires. With Soundminer in front row 65 fires, and with Reaper
  // in front nothing does.
  EXPECT_EQ(fired_row(key(Code::s, Ctrl)), 66);
  ASSERT_TRUE(desk.sim().person().launch("com.soundminer.v7"));  // launched to the front
  EXPECT_EQ(fired_row(key(Code::s, Ctrl)), 65);
  ASSERT_TRUE(desk.sim().person().launch("com.cockos.reaper"));
  EXPECT_EQ(fired_row(key(Code::s, Ctrl)), 0);
}

TEST_F(BuiltinMatching, PlainFFiresCrossfadeOnlyInAWindowTitledEdit) {
  // The Edit window's title is "Edit: ...": the test is case-sensitive.
  EXPECT_EQ(fired_row(key(Code::f)), 0);
  EXPECT_EQ(fired_row(key(Code::o)), 0);
  // Row 28 has a modifier set of its own and fires whatever the window.
  EXPECT_EQ(fired_row(key(Code::f, Shift | Ctrl)), 28);
  // The new window's title contains the text the two window-scoped rows look for.
  ASSERT_TRUE(desk.sim().person().open_window("com.avid.ProTools", "MIX EDIT WINDOW"));
  EXPECT_EQ(fired_row(key(Code::f)), 27);
  EXPECT_EQ(fired_row(key(Code::f, Shift | Ctrl)), 28);
  EXPECT_EQ(fired_row(key(Code::o)), 81);  // the other window-scoped row
  // With Finder in front, row 27 no longer fires.
  ASSERT_TRUE(desk.sim().person().make_front("com.apple.finder"));
  EXPECT_EQ(fired_row(key(Code::f)), 0);
}

TEST_F(BuiltinMatching, HyperRowsFireOnlyWithAllFourModifiers) {
  const std::vector<int> hyper_rows = {2,  3,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 21,
                                       22, 23, 24, 25, 26, 67, 69, 74, 75, 76, 77, 80, 82, 83};
  const Bindings table = config::builtin_bindings();
  std::vector<int> found;
  for (std::size_t i = 0; i < table.size(); ++i) {
    const auto& m = table[i].modifiers;
    // Both spellings of the hyper modifier count.
    if (m && std::ranges::any_of(*m, [](Modifier x) { return x == Modifier::hyper || x == Modifier::hypr; }))
      found.push_back(static_cast<int>(i) + 1);
  }
  // Keeps the list above in step with the built-in table.
  ASSERT_EQ(found, hyper_rows);

  // Launched first so that make_front can bring Soundminer forward for the row scoped to it.
  ASSERT_TRUE(desk.sim().person().launch("com.soundminer.v7"));
  for (int row : hyper_rows) {
    SCOPED_TRACE(row);
    const Hotkey& b = table[static_cast<std::size_t>(row) - 1];
    // Soundminer is in front for the row scoped to it alone, Pro Tools for the others.
    const bool soundminer_only = b.apps && b.apps->size() == 1 && b.apps->front() == App::Soundminer;
    ASSERT_TRUE(desk.sim().person().make_front(soundminer_only ? "com.soundminer.v7" : "com.avid.ProTools"));
    EXPECT_EQ(fired_row(key(b.key, All)), row);
    // Dropping any one modifier, or all four, must keep this row from firing. Another row may
    // still fire.
    for (unsigned missing : {Cmd, Opt, Ctrl, Shift, All}) EXPECT_NE(fired_row(key(b.key, All & ~missing)), row);
  }
}

TEST_F(BuiltinMatching, KeyCodesOutsideTheKnownOnesMatchNothing) {
  // Covers unknown codes inside the range, values at and past 65536, a negative value, and a very
  // large one.
  for (std::int64_t raw : {std::int64_t{52}, std::int64_t{127}, std::int64_t{128}, std::int64_t{65535},
                           std::int64_t{65536}, std::int64_t{65536 + 3}, std::int64_t{-1}, std::int64_t{1} << 40}) {
    SCOPED_TRACE(raw);
    const auto code = event_tap::keys::key_from_event_code(raw);
    EXPECT_FALSE(code.has_value());
    for (unsigned mods : {0u, Ctrl, All}) EXPECT_EQ(fired_row(key(code, mods)), 0);
  }
  EXPECT_EQ(event_tap::keys::key_from_event_code(3), Code::f);
  EXPECT_EQ(event_tap::keys::key_from_event_code(10), Code::section);
  EXPECT_EQ(event_tap::keys::key_from_event_code(117), Code::delete_);
  std::size_t known = 0;
  // Exactly 101 codes below 70000 map to a key.
  for (std::int64_t raw = 0; raw < 70000; ++raw) known += event_tap::keys::key_from_event_code(raw).has_value();
  EXPECT_EQ(known, 101u);
}

// The general rules, on small tables of their own.
Hotkey bound(Code k, std::vector<Modifier> mods, std::optional<std::vector<App>> apps, std::string name) {
  return Hotkey{.name = std::move(name), .key = k, .modifiers = std::move(mods), .apps = std::move(apps)};
}

std::string fired_name(const Trigger& t, Bindings table) {
  const Hotkey* h = match(t, Table(table));
  // The result is "-" when nothing fires and "?" for a binding without a name.
  return h == nullptr ? std::string("-") : h->name.value_or("?");
}

TEST(Matching, FirstMatchInOrderWithApplicationScopes) {
  test::InstalledDesktop desk;
  // cmd and command fold to the same flag, an empty application list never matches, and None
  // stands for no frontmost application.
  const std::vector<Hotkey> table = {
      bound(Code::k, {Modifier::cmd}, std::vector{App::Protools}, "scoped"),
      bound(Code::k, {Modifier::command}, std::nullopt, "anywhere"),
      bound(Code::j, {}, std::vector<App>{}, "never"),
      bound(Code::s, {Modifier::cmd}, std::nullopt, "cmd-s"),
      bound(Code::n, {}, std::vector{App::Reaper, App::None}, "reaper or nothing"),
  };
  // Pro Tools is in front, so the scoped row shadows the later unscoped one.
  EXPECT_EQ(fired_name(key(Code::k, Cmd), table), "scoped");
  EXPECT_EQ(fired_name(key(Code::j), table), "-");
  EXPECT_EQ(fired_name(key(Code::s, Cmd), table), "cmd-s");
  EXPECT_EQ(fired_name(key(Code::s, Cmd | Shift), table), "-");
  // With Pro Tools in front, a list of Reaper and None does not match.
  EXPECT_EQ(fired_name(key(Code::n), table), "-");
  ASSERT_TRUE(desk.sim().person().make_front("com.apple.finder"));
  // With Finder in front the scoped row fails and the unscoped one fires.
  EXPECT_EQ(fired_name(key(Code::k, Cmd), table), "anywhere");
  ASSERT_TRUE(desk.sim().person().launch("com.cockos.reaper"));
  EXPECT_EQ(fired_name(key(Code::n), table), "reaper or nothing");
  // An empty table matches nothing.
  EXPECT_EQ(fired_name(key(Code::k, Cmd), Bindings{}), "-");
}

TEST(Matching, NoneMatchesOnlyWhenNoApplicationIsFrontmost) {
  // A desktop with Pro Tools as the only application, so quitting it leaves nothing in front.
  test::InstalledDesktop desk(R"({"apps": [{"bundle_id": "com.avid.ProTools", "running": true}],
                                    "frontmost": "com.avid.ProTools"})");
  const std::vector<Hotkey> table = {bound(Code::n, {}, std::vector{App::None}, "nothing in front")};
  EXPECT_EQ(fired_name(key(Code::n), table), "-");
  ASSERT_TRUE(desk.sim().person().quit("com.avid.ProTools"));
  EXPECT_EQ(fired_name(key(Code::n), table), "nothing in front");
}

TEST(Matching, MidiDevicesAreComparedOnlyWhenBothNameOne) {
  test::InstalledDesktop desk;
  const std::vector<Hotkey> table = {
      Hotkey{.name = "pad only", .midi = MidiTrigger{.msg = Msg::CC, .note = 7, .device = "Pad"}},
      Hotkey{.name = "any cc 7", .midi = MidiTrigger{.msg = Msg::CC, .note = 7}},
      Hotkey{.name = "key binding", .key = Code::a},
  };
  // "pad only" comes first and wins for "Pad" and for a trigger with no device, while any other
  // device falls through to "any cc 7".
  EXPECT_EQ(fired_name(midi(Msg::CC, 7, 0, 0, "Pad"), table), "pad only");
  EXPECT_EQ(fired_name(midi(Msg::CC, 7, 0, 0, std::nullopt), table), "pad only");
  EXPECT_EQ(fired_name(midi(Msg::CC, 7, 0, 0, "Keys"), table), "any cc 7");
  EXPECT_EQ(fired_name(midi(Msg::CC, 7, 0, 0, "Pad2"), table), "any cc 7");
  EXPECT_EQ(fired_name(midi(Msg::NoteOn, 7), table), "-");
  EXPECT_EQ(fired_name(midi(Msg::CC, 0), table), "-");  // a key binding never matches MIDI
}

// `run` on the registry: prints the name, reports handled, starts the command on its own thread.
class Running : public ::testing::Test {
 protected:
  // Puts the built-in bindings back so that the next test starts from them.
  void TearDown() override { ASSERT_TRUE(set_registry(config::builtin_bindings())); }
  test::InstalledDesktop desk;
};

TEST_F(Running, PrintsTheNameAndRunsACopyOfTheCommandOnItsOwnThread) {
  test::clear_dispatched();
  // Chosen before run so that the copy dispatched on its own thread reports this failure.
  test::set_dispatch_result(Error::SendFailed);
  test::StderrCapture err;
  ASSERT_TRUE(set_registry(config::builtin_bindings()));
  EXPECT_TRUE(run(key(Code::up, Cmd | Opt | Ctrl)));  // row 31
  // The command runs on another thread, so the test waits for its failure line before reading the
  // output.
  ASSERT_TRUE(err.wait_for("hotkey command failed: error.SendFailed\n"));
  EXPECT_EQ(err.text(), "Pro Tools Version Up Session\nhotkey command failed: error.SendFailed\n");
  ASSERT_EQ(test::dispatched().size(), 1u);
  // Row 31 is index 30, and the dispatched command equals that row's command.
  EXPECT_EQ(test::dispatched()[0], *config::builtin_bindings()[30].command);

  // Success prints nothing more; a binding fired twice runs twice.
  test::set_dispatch_result(std::nullopt);
  EXPECT_TRUE(run(key(Code::up, Cmd | Opt | Ctrl)));
  EXPECT_TRUE(run(key(Code::up, Cmd | Opt | Ctrl)));
  // Three commands in total since clear_dispatched at the start of the test.
  ASSERT_TRUE(test::wait_dispatched(3));
  EXPECT_EQ(err.text(),
            "Pro Tools Version Up Session\nhotkey command failed: error.SendFailed\n"
            "Pro Tools Version Up Session\nPro Tools Version Up Session\n");
}

TEST_F(Running, UnmatchedTriggersAreNotHandledAndPrintNothing) {
  test::StderrCapture err;
  EXPECT_FALSE(run(key(Code::f)));
  // With no key code, even all four modifiers match nothing.
  EXPECT_FALSE(run(key(std::nullopt, All)));
  EXPECT_FALSE(run(midi(Msg::NoteOn, 1)));
  // An empty registry handles nothing, not even the E chord bound in every application.
  ASSERT_TRUE(set_registry(Bindings{}));
  EXPECT_FALSE(run(key(Code::e, All)));
  EXPECT_EQ(err.text(), "");
}

TEST_F(Running, ABindingWithOnlyANameIsHandledAndRunsNothing) {
  // Static, so the table outlives the test while the registry is built from it.
  static const std::vector<Hotkey> table = {Hotkey{.name = "", .key = Code::a, .modifiers = std::vector{Modifier::cmd}},
                                            Hotkey{.key = Code::b}};
  ASSERT_TRUE(set_registry(table));
  test::StderrCapture err;
  EXPECT_TRUE(run(key(Code::a, Cmd)));  // an empty name prints an empty line
  EXPECT_TRUE(run(key(Code::b)));       // no name: nothing printed
  EXPECT_EQ(err.text(), "\n");
}

TEST_F(Running, AMultitapBindingRecordsATapInsteadOfRunningACommand) {
  test::StderrCapture err;
  // Row 52, "Reverse Clip": one item, so the tap asks to resolve at once.
  EXPECT_TRUE(run(key(Code::h, Ctrl)));
  // With no resolver thread to take it, the sequence is dropped (and said so) rather than left
  // pending.
  EXPECT_EQ(err.text(), "Reverse Clip\nmultitap failed: error.Unsupported\n");
  // Dropping the sequence leaves no taps counted and nothing running.
  const auto s = event_tap::multitap::snapshot();
  EXPECT_EQ(s.count, 0u);
  EXPECT_FALSE(s.running);
}

TEST_F(Running, APendingTapHoldsItsTableUntilTheResolverTakesIt) {
  test::StderrCapture err;
  // Clears any sequence left by earlier tests.
  event_tap::multitap::take();
  event_tap::multitap::set_resolver([] {});  // started, takes nothing
  using event_tap::multitap::TapItem;
  std::vector<Hotkey> table = {Hotkey{
      .key = Code::t,
      .multitap = event_tap::multitap::Multitap{.items = {TapItem{.name = "first"}, TapItem{.name = "second"}}}}};
  ASSERT_TRUE(set_registry(std::move(table)));
  // Watches the tapped table without keeping it alive.
  const std::weak_ptr<const Table> tapped = registry();
  EXPECT_TRUE(run(key(Code::t)));

  // A reload replaces the table before the resolver runs: the pending items stay whole.
  ASSERT_TRUE(set_registry(config::builtin_bindings()));
  // The pending tap still holds the replaced table, which is why the items read below stay valid.
  EXPECT_FALSE(tapped.expired());
  auto taken = event_tap::multitap::take();
  // Removes the resolver so it cannot affect the next test.
  event_tap::multitap::set_resolver(nullptr);
  ASSERT_NE(taken.pending_action, nullptr);
  EXPECT_EQ(taken.pending_action->at(1).name, "second");
  // Releasing the taken sequence drops the last reference, so the old table is freed.
  taken = {};
  EXPECT_TRUE(tapped.expired());
}

}  // namespace
}  // namespace zimbrel::main
