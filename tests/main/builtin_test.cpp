// The built-in bindings, row by row, against a transcription of the published table kept here
// independently of the data in the program.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compact_json.hpp"
#include "config/builtin.hpp"

namespace zimbrel {
namespace {

// One expected binding, transcribed by hand; each field mirrors one part of a Hotkey, and each
// bool beside a list separates a field left unset from one set to an empty list, which the test
// treats as different.
struct Row {
  // The 1-based row number, checked against the row's position so that a dropped, doubled or
  // swapped row is caught instead of shifting every later comparison.
  int number;
  // Must equal the Hotkey's name exactly; every built-in binding is expected to carry one.
  const char* name;
  // The key as event_tap::keys::name spells it, e.g. "semicolon", "return_key" or "keypad_minus",
  // not the character typed.
  const char* key;
  // When true, the binding must have the field set, even if its list is empty; contents are
  // compared only after presence agrees.
  bool has_modifiers;  // false: the field is not set
  // Modifier names in the order the binding stores them, since vectors compare element by element;
  // "hypr" and "hyper" both appear, and each must be exactly the name describe gives for that
  // row's modifier.
  std::vector<std::string> modifiers;
  // When set, e.g. "NoteOn", the trigger's channel, velocity and device must all be unset.
  const char* midi_msg;  // "" when no MIDI trigger
  // Checked only when midi_msg is set, so rows without MIDI keep an unchecked 0; notes may repeat,
  // as 75 in rows 57 and 58 and 81 in rows 61 and 62.
  int midi_note;
  bool has_apps;  // false: any application
  // Application names in order; row 53's {"Protools", "Rx"} ties that binding to two apps.
  std::vector<std::string> apps;
  // Only rows 27 and 81 set it, both to "EDIT".
  const char* window;  // nullptr when not set
  // Rows 52, 54 to 61, 63 and 64 are multi-tap, 11 in all, which leaves the 72 command rows
  // counted in the last test.
  bool multitap;       // the action is the multi-tap record (no command)
  // Compared as an exact string with test::compact_json's output, so key order, spacing and every
  // field left out must match; a field absent here must be absent there too.
  const char* action;  // compact JSON of the command or of the multi-tap record
};

// Tap items that run a command carry the empty name.
const std::vector<Row>& published() {
  // clang-format off
  static const std::vector<Row> rows = {
    {1, "Debug info about current window", "w", true, {"cmd", "shift", "opt"}, "", 0, false, {}, nullptr, false,
     R"({"macos":{"command":"print_current_window"}})"},
    {2, "Import Config File", "i", true, {"hypr"}, "", 0, false, {}, nullptr, false,
     R"({"config":"Reload"})"},
    {3, "Export Config File", "w", true, {"hypr"}, "", 0, false, {}, nullptr, false,
     R"({"config":"ExportJson"})"},
    {4, "Debug info about current application", "a", true, {"cmd", "shift", "opt"}, "", 0, false, {}, nullptr, false,
     R"({"macos":{"command":"print_current_app"}})"},
    {5, "Eject All Drives", "e", true, {"hyper"}, "", 0, false, {}, nullptr, false,
     R"({"macos":{"command":"eject_all_drives"}})"},
    {6, "Dump Pro Tools AX tree", "d", true, {"hypr"}, "", 0, false, {}, nullptr, false,
     R"({"protools":{"menu":{"dump":{}}}})"},
    {7, "Dump Pro Tools AX tree (delayed, catch popup)", "m", true, {"hypr"}, "", 0, false, {}, nullptr, false,
     R"({"protools":{"menu":{"dump":{"delay_ms":3000}}}})"},
    {8, "Find Track options popup (id=opts)", "f", true, {"hypr"}, "", 0, false, {}, nullptr, false,
     R"({"protools":{"menu":{"find":{"id":"opts"}}}})"},
    {9, "Probe element under mouse", "o", true, {"hypr"}, "", 0, false, {}, nullptr, false,
     R"({"protools":{"menu":{"probe":{}}}})"},
    {10, "Grid Value: 1 frame", "semicolon", true, {"hypr"}, "", 0, false, {}, nullptr, false,
     R"({"protools":{"menu":{"grid_value":{"item":"OneFrame"}}}})"},
    {11, "Nudge Value: 1 frame", "quote", true, {"hypr"}, "", 0, false, {}, nullptr, false,
     R"({"protools":{"menu":{"nudge_value":{"item":"OneFrame"}}}})"},
    {12, "Verify menu triggers", "q", true, {"hypr"}, "", 0, false, {}, nullptr, false,
     R"({"protools":{"menu":{"verify":{}}}})"},
    {13, "Set Preferences to Velt Favorites", "p", true, {"hypr"}, "", 0, false, {}, nullptr, false,
     R"({"protools":{"prefs":{}}})"},
    {14, "Clip menu: Sort by Descending", "l", true, {"hypr"}, "", 0, false, {}, nullptr, false,
     R"({"protools":{"menu":{"clip_list":{"item":"SortDescending"}}}})"},
    {15, "Relink Menu", "r", true, {"hypr"}, "", 0, false, {}, nullptr, false,
     R"({"protools":{"menu":{"menu_bar":{"window":{"item":"Relink"}}}}})"},
    {16, "Minimize All Tracks", "minus", true, {"hyper"}, "", 0, true, {"Protools"}, nullptr, false,
     R"({"protools":{"track":{"minimize":"All"}}})"},
    {17, "Solo Only Selected Tracks", "s", true, {"shift", "cmd"}, "", 0, true, {"Protools"}, nullptr, false,
     R"({"protools":{"track":{"solo":"Selected"}}})"},
    {18, "Clear All Track Solos", "s", true, {"opt", "shift"}, "", 0, true, {"Protools"}, nullptr, false,
     R"({"protools":{"track":{"solo":"Clear"}}})"},
    {19, "Conform Insertion", "return_key", true, {"cmd", "opt"}, "", 0, true, {"Protools"}, nullptr, false,
     R"({"protools":{"edit":{"conform":"Insert"}}})"},
    {20, "Conform Deletion", "backspace", true, {"cmd", "opt"}, "", 0, true, {"Protools"}, nullptr, false,
     R"({"protools":{"edit":{"conform":"Delete"}}})"},
    {21, "Trim to Backgrounds", "t", true, {"hyper"}, "", 0, true, {"Protools"}, nullptr, false,
     R"({"protools":{"edit":{"between_markers":{"command":"Trim"}}}})"},
    {22, "Trim Start to Backgrounds", "b", true, {"hyper"}, "", 0, true, {"Protools"}, nullptr, false,
     R"({"protools":{"edit":{"between_markers":{"command":"TrimStart"}}}})"},
    {23, "Trim End to Backgrounds", "g", true, {"hyper"}, "", 0, true, {"Protools"}, nullptr, false,
     R"({"protools":{"edit":{"between_markers":{"command":"TrimEnd"}}}})"},
    {24, "Paste Backgrounds", "v", true, {"hyper"}, "", 0, true, {"Protools"}, nullptr, false,
     R"({"protools":{"edit":{"between_markers":{"command":"Paste"}}}})"},
    {25, "Copy Backgrounds", "c", true, {"hyper"}, "", 0, true, {"Protools"}, nullptr, false,
     R"({"protools":{"edit":{"between_markers":{"command":"Copy"}}}})"},
    {26, "Remove Backgrounds", "x", true, {"hyper"}, "", 0, true, {"Protools"}, nullptr, false,
     R"({"protools":{"edit":{"between_markers":{"command":"Clear"}}}})"},
    {27, "Crossfade with Automation", "f", false, {}, "", 0, true, {"Protools"}, "EDIT", false,
     R"({"protools":{"edit":{"crossfade":{}}}})"},
    {28, "Crossfade Adjust", "f", true, {"shift", "ctrl"}, "", 0, true, {"Protools"}, nullptr, false,
     R"({"protools":{"edit":{"crossfade":{"snap_to_grid":true,"adjust_selection":1,"fill_selection":true}}}})"},
    {29, "Heal", "h", true, {"cmd", "shift"}, "", 0, true, {"Protools"}, nullptr, false,
     R"({"protools":{"edit":{"clear_heal":{}}}})"},
    {30, "Trim to Match Selection", "t", true, {"cmd"}, "", 0, true, {"Protools"}, nullptr, false,
     R"({"protools":{"edit":{"trim_to_selection":{}}}})"},
    {31, "Pro Tools Version Up Session", "up", true, {"cmd", "opt", "ctrl"}, "", 0, true, {"Protools"}, nullptr, false,
     R"({"protools":{"version_up":{"tag":"Velt"}}})"},
    {32, "Export Selection", "s", true, {"cmd", "opt", "ctrl"}, "", 0, true, {"Protools"}, nullptr, false,
     R"({"protools":{"export_selected":"SessionOnly"}})"},
    {33, "Export Selection with Copy", "e", true, {"shift", "cmd", "opt", "ctrl"}, "", 0, true, {"Protools"}, nullptr, false,
     R"({"protools":{"export_selected":"CopyAudio"}})"},
    {34, "Select to Previous Marker", "keypad_minus", true, {"shift"}, "", 0, true, {"Protools"}, nullptr, false,
     R"({"protools":{"marker":{"goto":{"direction":"Prev","select":true}}}})"},
    {35, "Select to Next Marker", "keypad_plus", true, {"shift"}, "", 0, true, {"Protools"}, nullptr, false,
     R"({"protools":{"marker":{"goto":{"select":true}}}})"},
    {36, "Select to Previous Marker BG", "keypad_7", true, {"shift"}, "", 0, true, {"Protools"}, nullptr, false,
     R"({"protools":{"marker":{"goto":{"direction":"Prev","ruler":"BG","select":true}}}})"},
    {37, "Select BG", "keypad_8", true, {"shift"}, "", 0, true, {"Protools"}, nullptr, false,
     R"({"protools":{"marker":{"goto":{"direction":"Between","ruler":"BG","select":true}}}})"},
    {38, "Select to Next Marker BG", "keypad_9", true, {"shift"}, "", 0, true, {"Protools"}, nullptr, false,
     R"({"protools":{"marker":{"goto":{"ruler":"BG","select":true}}}})"},
    {39, "Select Between Markers", "keypad_multiply", true, {"shift"}, "", 0, true, {"Protools"}, nullptr, false,
     R"({"protools":{"marker":{"goto":{"direction":"Between"}}}})"},
    {40, "Go To Next Marker", "tab", true, {"ctrl"}, "", 0, true, {"Protools"}, nullptr, false,
     R"({"protools":{"marker":{"goto":{}}}})"},
    {41, "Go To Previous Marker", "tab", true, {"opt", "ctrl"}, "", 0, true, {"Protools"}, nullptr, false,
     R"({"protools":{"marker":{"goto":{"direction":"Prev"}}}})"},
    {42, "Go To Quickmarker 0", "0", true, {"shift"}, "", 0, true, {"Protools"}, nullptr, false,
     R"({"protools":{"marker":{"quickmarker":{}}}})"},
    {43, "Update Quickmarker 0", "0", true, {"ctrl", "shift"}, "", 0, true, {"Protools"}, nullptr, false,
     R"({"protools":{"marker":{"quickmarker":{"color":"green","action":"Set"}}}})"},
    {44, "Go To Quickmarker 1", "7", true, {"shift"}, "", 0, true, {"Protools"}, nullptr, false,
     R"({"protools":{"marker":{"quickmarker":{"number":1}}}})"},
    {45, "Update Quickmarker 1", "7", true, {"ctrl", "shift"}, "", 0, true, {"Protools"}, nullptr, false,
     R"({"protools":{"marker":{"quickmarker":{"number":1,"action":"Set"}}}})"},
    {46, "Go To Quickmarker 2", "8", true, {"shift"}, "", 0, true, {"Protools"}, nullptr, false,
     R"({"protools":{"marker":{"quickmarker":{"number":2}}}})"},
    {47, "Update Quickmarker 2", "8", true, {"ctrl", "shift"}, "", 0, true, {"Protools"}, nullptr, false,
     R"({"protools":{"marker":{"quickmarker":{"number":2,"action":"Set"}}}})"},
    {48, "Go To Quickmarker 3", "9", true, {"shift"}, "", 0, true, {"Protools"}, nullptr, false,
     R"({"protools":{"marker":{"quickmarker":{"number":3}}}})"},
    {49, "Update Quickmarker 3", "9", true, {"ctrl", "shift"}, "", 0, true, {"Protools"}, nullptr, false,
     R"({"protools":{"marker":{"quickmarker":{"number":3,"action":"Set"}}}})"},
    {50, "Preview Audiosuite", "space", true, {"ctrl"}, "", 0, true, {"Protools"}, nullptr, false,
     R"({"protools":{"plugin":"Preview"}})"},
    {51, "Render Audiosuite", "return_key", true, {"ctrl"}, "", 0, true, {"Protools"}, nullptr, false,
     R"({"protools":{"plugin":"Render"}})"},
    {52, "Reverse Clip", "h", true, {"ctrl"}, "NoteOn", 77, true, {"Protools"}, nullptr, true,
     R"({"items":[{"name":"Reverse","parent_menu":"Avid","render":true,"close":true}]})"},
    {53, "iZotope RX 11 Connect", "backslash", true, {"ctrl"}, "NoteOn", 80, true, {"Protools", "Rx"}, nullptr, false,
     R"({"protools":{"plugin":"RXConnect"}})"},
    {54, "Reverb Selector", "u", true, {"ctrl"}, "NoteOn", 83, true, {"Protools"}, nullptr, true,
     R"({"items":[{"name":"ValhallaVintageVerb","parent_menu":"Reverb"},{"name":"Altiverb 8","parent_menu":"Reverb"},{"name":"ValhallaSupermassive","parent_menu":"Reverb"},{"name":"Irid","parent_menu":"Reverb"}]})"},
    {55, "Delay Selector", "i", true, {"ctrl"}, "NoteOn", 82, true, {"Protools"}, nullptr, true,
     R"({"items":[{"name":"ValhallaDelay","parent_menu":"Delay"},{"name":"Slapper","parent_menu":"Delay"},{"name":"GRM Delays","parent_menu":"Delay"},{"name":"ValhallaFreqEcho","parent_menu":"Delay"}]})"},
    {56, "Dynamics Selector", "o", true, {"ctrl"}, "NoteOn", 79, true, {"Protools"}, nullptr, true,
     R"({"items":[{"name":"Black Box Analog Design HG-2","parent_menu":"Plugin Alliance"},{"name":"6060 Ultimate MC","parent_menu":"Dynamics"},{"name":"Analog Channel AC202","parent_menu":"Dynamics"},{"name":"ML8000 Limiter","parent_menu":"Dynamics"}]})"},
    {57, "Doppler Selector", "7", true, {"ctrl"}, "NoteOn", 75, true, {"Protools"}, nullptr, true,
     R"({"items":[{"name":"DopplerPro","parent_menu":"Tonsturm"},{"name":"TRAVELER","parent_menu":"Tonsturm"}]})"},
    {58, "Pitch Shift Selector", "p", true, {"ctrl"}, "NoteOn", 75, true, {"Protools"}, nullptr, true,
     R"({"items":[{"name":"Relativity","parent_menu":"Pitch Shift"},{"name":"Pitch 'n Time Pro","parent_menu":"Pitch Shift","analyze":true},{"name":"X-Form","parent_menu":"Pitch Shift"},{"name":"Vari-Fi","parent_menu":"Pitch Shift"}]})"},
    {59, "Sci-Fi", "8", true, {"ctrl"}, "NoteOn", 76, true, {"Protools"}, nullptr, true,
     R"({"items":[{"name":"MCombMB","parent_menu":"MeldaProduction"},{"name":"FrqShift","parent_menu":"Tonsturm","analyze":true}]})"},
    {60, "Modulation", "9", true, {"ctrl"}, "NoteOn", 78, true, {"Protools"}, nullptr, true,
     R"({"items":[{"name":"Tremolator","parent_menu":"SoundToys"},{"name":"Envy","parent_menu":"The Cargo Cult","analyze":true}]})"},
    {61, "Noise Reduction Selector", "0", true, {"ctrl"}, "NoteOn", 81, true, {"Protools"}, nullptr, true,
     R"({"items":[{"name":"Brusfri","parent_menu":"Noise Reduction"},{"name":"RX 11 Spectral De-noise","parent_menu":"Noise Reduction","analyze":true},{"name":"RX 11 De-click","parent_menu":"Noise Reduction"},{"name":"RX 11 De-clip","parent_menu":"Noise Reduction"}]})"},
    {62, "SpectraLayers", "minus", true, {"ctrl"}, "NoteOn", 81, true, {"Protools", "Spectralayers"}, nullptr, false,
     R"({"protools":{"plugin":"Spectralayers"}})"},
    {63, "Toggle Clips within selection", "grave", false, {}, "", 0, true, {"Protools"}, nullptr, true,
     R"({"items":[{"name":"","command":{"macos":{"app":"Protools","key":"escape","modifiers":["opt"],"command":"keypress"}}},{"name":"","command":{"macos":{"app":"Protools","key":"escape","modifiers":["opt","shift"],"command":"keypress"}}},{"name":"","command":{"protools":{"menu":{"track_list":{"item":"ShowOnlyTracksWithClipsInSelection"}}}}},{"name":"","command":{"protools":{"menu":{"track_list":{"item":"RestorePreviouslyShownTracks"}}}}}]})"},
    {64, "Toggle Automation within selection", "grave", true, {"opt"}, "", 0, true, {"Protools"}, nullptr, true,
     R"({"items":[{"name":"","command":{"macos":{"app":"Protools","key":"minus","modifiers":["shift"],"command":"keypress"}}},{"name":"","command":{"macos":{"app":"Protools","key":"minus","modifiers":["opt","shift"],"command":"keypress"}}},{"name":"","command":{"protools":{"menu":{"track_list":{"item":"ShowOnlyTracksWithClipsInSelection"}}}}},{"name":"","command":{"protools":{"menu":{"track_list":{"item":"RestorePreviouslyShownTracks"}}}}}]})"},
    {65, "Spot to DAW", "s", true, {"ctrl"}, "", 0, true, {"Soundminer"}, nullptr, false,
     R"({"soundminer":{"send_to_daw":{}}})"},
    {66, "Spot to Pro Tools", "s", true, {"ctrl"}, "", 0, true, {"Protools"}, nullptr, false,
     R"({"soundminer":{"send_to_daw":{"daw":"Protools"}}})"},
    {67, "BG Spot to Pro Tools", "s", true, {"hypr"}, "", 0, true, {"Protools", "Soundminer"}, nullptr, false,
     R"({"soundminer":{"send_to_daw":{"daw":"Protools","selection":true}}})"},
    {68, "Send to Pro Tools", "f1", false, {}, "", 0, true, {"Soundminer"}, nullptr, false,
     R"({"soundminer":{"send_to_daw":{"daw":"Protools","command":"Bring Into DAW"}}})"},
    {69, "Send Selection to Pro Tools", "f1", true, {"hypr"}, "", 0, true, {"Soundminer"}, nullptr, false,
     R"({"soundminer":{"send_to_daw":{"daw":"Protools","command":"Bring Into DAW","spot_as_region":false}}})"},
    {70, "Send to RX 11", "f3", false, {}, "", 0, true, {"Soundminer"}, nullptr, false,
     R"({"soundminer":{"send_to_daw":{"daw":"Rx","command":"Send Files to DAW","launch":true}}})"},
    {71, "Copy Files", "f12", false, {}, "", 0, true, {"Soundminer"}, nullptr, false,
     R"({"soundminer":{"send_to_daw":{"daw":"None","command":"Bring Into DAW","original_sample_rate":true}}})"},
    {72, "Select Spotting Folder", "f11", false, {}, "", 0, true, {"Soundminer"}, nullptr, false,
     R"({"soundminer":{"select_spotting_folder":{}}})"},
    {73, "Select No DAW", "f10", false, {}, "", 0, true, {"Soundminer"}, nullptr, false,
     R"({"soundminer":{"select_daw":{}}})"},
    {74, "Launch SM Velt", "0", true, {"hypr"}, "", 0, false, {}, nullptr, false,
     R"({"soundminer":{"launch":"Velt"}})"},
    {75, "Launch SM Ambrisk", "9", true, {"hypr"}, "", 0, false, {}, nullptr, false,
     R"({"soundminer":{"launch":"Ambrisk"}})"},
    {76, "Launch SM Quorrel", "8", true, {"hypr"}, "", 0, false, {}, nullptr, false,
     R"({"soundminer":{"launch":"Quorrel"}})"},
    {77, "Launch Sorvane", "7", true, {"hypr"}, "", 0, false, {}, nullptr, false,
     R"({"macos":{"app":"Sorvane","command":"launch"}})"},
    {78, "Toggle Protools/Soundminer", "tab", true, {"opt"}, "", 0, false, {}, nullptr, false,
     R"({"protools":{"toggle":"Soundminer"}})"},
    {79, "Toggle Protools/Reaper", "tab", true, {"opt", "cmd"}, "", 0, false, {}, nullptr, false,
     R"({"protools":{"toggle":"Reaper"}})"},
    {80, "Toggle New Old Timeline", "y", true, {"hypr"}, "", 0, true, {"Protools", "Matchbox"}, nullptr, false,
     R"({"macos":{"app":"Matchbox","menu_path":["Reconform","Jump DAW between Old / New"],"command":"click_menu"}})"},
    {81, "Toggle Grabber", "o", false, {}, "", 0, true, {"Protools"}, "EDIT", false,
     R"({"protools":{"toggle":"Grabber"}})"},
    {82, "Show Hotkey Reference", "h", true, {"hypr"}, "", 0, false, {}, nullptr, false,
     R"({"macos":{"command":"show_hotkeys"}})"},
    {83, "Show UCS", "u", true, {"hypr"}, "", 0, false, {}, nullptr, false,
     R"({"ucs":{"add_underscore":true,"minimal":true}})"},
  };
  // clang-format on
  return rows;
}

// Turns a list of enum values into their names through describe::name_of, writing "?" for a value
// with no name so that a mismatch prints readably instead of stopping the test.
template <class E>
std::vector<std::string> names(const std::vector<E>& list) {
  // Order is kept, so the result compares directly with a Row's vector.
  std::vector<std::string> out;
  for (E e : list) out.emplace_back(describe::name_of(e).value_or("?"));
  return out;
}

// Walks the built table and the transcription in step, index i against row i, checking each Hotkey
// field by presence first and contents second.
TEST(BuiltinBindings, MatchThePublishedTableRowByRow) {
  // The table under test; the transcription never reads it.
  const auto table = config::builtin_bindings();
  const auto& rows = published();
  // Guards the transcription itself: a row added or lost while editing it fails here before any
  // comparison.
  ASSERT_EQ(rows.size(), 83u);
  // An ASSERT, since the loop indexes both by i and a shorter table would be read past its end.
  ASSERT_EQ(table.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& want = rows[i];
    const hotkeys::Hotkey& got = table[i];
    // Every failure below carries the row number and name, so one bad row is easy to find among
    // 83.
    SCOPED_TRACE(::testing::Message() << "row " << want.number << " " << want.name);
    // ASSERT stops at the first misnumbered row, where every later row would be compared against
    // the wrong binding.
    ASSERT_EQ(want.number, static_cast<int>(i) + 1);

    // An unset name stops the test before *got.name could read an empty optional.
    ASSERT_TRUE(got.name.has_value());
    EXPECT_EQ(*got.name, want.name);

    // Same guard for the key before it is dereferenced.
    ASSERT_TRUE(got.key.has_value());
    // The key is compared by name, so a Row needs no key codes.
    EXPECT_EQ(event_tap::keys::name(*got.key), want.key);

    // Presence is compared on its own so that an unset field and an empty list are told apart;
    // contents are compared only when the binding has modifiers.
    EXPECT_EQ(got.modifiers.has_value(), want.has_modifiers);
    if (got.modifiers) {
      EXPECT_EQ(names(*got.modifiers), want.modifiers);
    }

    // An empty midi_msg means the binding must have no MIDI trigger at all.
    if (std::string_view(want.midi_msg).empty()) {
      EXPECT_FALSE(got.midi.has_value());
    } else {
      ASSERT_TRUE(got.midi.has_value());
      // The message kind is compared by name, "?" if describe has none for it.
      EXPECT_EQ(describe::name_of(got.midi->msg).value_or("?"), want.midi_msg);
      EXPECT_EQ(got.midi->note, want.midi_note);
      // Built-in triggers set only kind and note.
      EXPECT_FALSE(got.midi->channel.has_value());
      EXPECT_FALSE(got.midi->velocity.has_value());
      EXPECT_FALSE(got.midi->device.has_value());
    }

    // An unset apps field means any application; contents are checked only when set.
    EXPECT_EQ(got.apps.has_value(), want.has_apps);
    if (got.apps) {
      EXPECT_EQ(names(*got.apps), want.apps);
    }

    // Presence is checked first; the value is compared only when both sides have one, since
    // want.window may be nullptr and must not be read then.
    EXPECT_EQ(got.window.has_value(), want.window != nullptr);
    if (got.window && want.window) {
      EXPECT_EQ(*got.window, want.window);
    }

    // A row has exactly one action: a multi-tap row must have a record and no command, any other
    // row a command and no record.
    if (want.multitap) {
      EXPECT_FALSE(got.command.has_value());
      ASSERT_TRUE(got.multitap.has_value());
      // The whole multi-tap record, items in order, is compared as compact JSON.
      EXPECT_EQ(test::compact_json(*got.multitap), want.action);
    } else {
      EXPECT_FALSE(got.multitap.has_value());
      ASSERT_TRUE(got.command.has_value());
      // The command is compared as compact JSON against the transcribed text.
      EXPECT_EQ(test::compact_json(*got.command), want.action);
    }
  }
}

// Checks two things: that builtin_bindings hands back the same table on each call, and how many
// bindings have both a name and a command.
TEST(BuiltinBindings, SeventyTwoRowsCarryACommandAndTheTableIsBuiltOnce) {
  const auto first = config::builtin_bindings();
  const auto again = config::builtin_bindings();
  // Equal data() pointers mean both calls point at the same elements, so the table is not built
  // anew per call.
  EXPECT_EQ(first.data(), again.data());
  int with_command = 0;
  // Counts bindings with both name and command set: 83 rows less the 11 multi-tap ones gives 72.
  for (const auto& b : first) with_command += (b.name && b.command) ? 1 : 0;
  EXPECT_EQ(with_command, 72);
}

}  // namespace
}  // namespace zimbrel
