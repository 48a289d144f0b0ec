/*
 * Builds the fixed table of built-in hotkey bindings and hands it out read-only. Each row is a
 * Hotkey written with designated initialisers, and its command is assembled by small builders that
 * turn a tag name, written as a string literal, into the matching alternative of a nested tagged
 * union. There is one builder per union level, so pt<"menu">(menu<"dump">(...)) yields a command
 * wrapped three levels deep. The helpers for modifiers, apps, MIDI triggers and multitap lists
 * wrap their arguments in the optional or struct that the row field expects. build assembles the
 * whole vector, and builtin_bindings calls it once and keeps the result for the life of the
 * process.
 */
#include "config/builtin.hpp"

#include <cstddef>
#include <initializer_list>
#include <string_view>
#include <utility>
#include <vector>

#include "base/never_destroyed.hpp"

// The rows name only the fields that differ from their defaults; the others keep their
// member initialisers on purpose.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace zimbrel::config {

namespace {

namespace hk = hotkeys;
namespace pp = protools::protools;
namespace mm = protools::menus::menus;
namespace mb = protools::menus::menubar;
namespace ed = protools::edit;
namespace mk = protools::markers;
namespace sm = soundminer::soundminer;
namespace ma = macos::actions;
namespace mt = event_tap::multitap;
using K = event_tap::keys::Code;
using M = event_tap::keys::Modifier;
using A = ma::App;
using Act = ma::Action;
using hk::Hotkey;

// A union tag named by its written name, checked at compile time against the union's tags.
template <std::size_t N>
struct TagName {
  // Holds the literal with its terminating null, so N counts one more than the visible characters.
  // The member is public so that the type can serve as a class-type template parameter.
  char text[N];
  // Takes the literal by reference to an array so that N is deduced from it: passing "dump"
  // deduces N as 5. The constructor is constexpr and not explicit, which lets a plain string
  // literal written as a template argument become a TagName during compilation.
  constexpr TagName(const char (&s)[N]) {
    // Copies every element, terminator included. A loop is needed because a raw array member
    // cannot be initialised from another array in the member initialiser list.
    for (std::size_t i = 0; i < N; ++i) text[i] = s[i];
  }
  // Drops the terminator: for "dump", N is 5 and the view holds the four characters, which is the
  // form handed to the tag lookup.
  constexpr std::string_view view() const { return {text, N - 1}; }
};

// Builds a U whose value member holds payload at the position that the tag name maps to. U and T
// are given by the caller, while P is deduced from the argument.
template <class U, TagName T, class P>
U tagged(P payload) {
  // Being constexpr, the position is worked out during compilation, so it can serve as the
  // template argument of emplace below and costs nothing at run time.
  constexpr std::size_t index = describe::tag_index<U>(T.view());
  // U must be default-constructible: the value is built first and then given its alternative in
  // place.
  U u;
  // The template keyword is required here because value is a member of a type that depends on U.
  u.value.template emplace<index>(std::move(payload));
  return u;
}

// One builder per union level, so a row reads like the command's written form.
template <TagName T, class P>
hk::Command pt(P payload) {
  // Two levels: the payload is first placed under T inside pp::Commands, and that result is then
  // placed under the "protools" tag of the top-level command, so callers write only the inner tag.
  return tagged<hk::Command, "protools">(tagged<pp::Commands, T>(std::move(payload)));
}
// Each builder fixes its union type and leaves the tag and the payload type to the caller. Because
// P is deduced from the argument, a bare braced list cannot be passed to these builders, which is
// why go, quick and spot exist below.
template <TagName T, class P>
mm::Commands menu(P payload) {
  // Returns mm::Commands, not a top-level command, so the result still has to be wrapped by
  // pt<"menu">. A menu-bar item needs one more level, as the Relink row adds with
  // tagged<mb::Commands, "window">.
  return tagged<mm::Commands, T>(std::move(payload));
}
template <TagName T, class P>
ed::Commands edit(P payload) {
  // The result is an edit command meant to go under pt<"edit">. A payload with fields, such as
  // ed::Crossfade, keeps the default of every field that the row leaves out.
  return tagged<ed::Commands, T>(std::move(payload));
}
template <TagName T, class P>
mk::Commands marker(P payload) {
  // The result goes under pt<"marker">. The goto and quickmarker payloads reach this builder
  // through go and quick, so that their braced fields have a type.
  return tagged<mk::Commands, T>(std::move(payload));
}
template <TagName T, class P>
pp::Track track(P payload) {
  // The result goes under pt<"track">. The tag chooses the alternative and the enumerator chooses
  // what the alternative does, as with solo Selected against solo Clear.
  return tagged<pp::Track, T>(std::move(payload));
}
template <TagName T, class P>
hk::Command sm_(P payload) {
  // Same two-level shape as pt, with sm::Commands as the inner union and the outer tag fixed here.
  return tagged<hk::Command, "soundminer">(tagged<sm::Commands, T>(std::move(payload)));
}
// These three builders fill the top-level command in one step, because their payload type is
// already the whole command of that branch. mac moves its struct in, while cfg and ucs_ pass their
// small values straight through.
hk::Command mac(ma::Command c) { return tagged<hk::Command, "macos">(std::move(c)); }
hk::Command cfg(Command c) { return tagged<hk::Command, "config">(c); }
hk::Command ucs_(ucs::ucs::Command c) { return tagged<hk::Command, "ucs">(c); }

template <class Item>
mm::ItemCommand<Item> item(Item i) {
  // Designated initialisation sets only .item, so any other field of ItemCommand keeps its member
  // initialiser. Item is deduced from the enumerator: mm::TimeValue::Item::OneFrame gives an
  // ItemCommand over that enum.
  return mm::ItemCommand<Item>{.item = i};
}

// Lets rows pass the bare action, as in between(BM::Trim). Fields other than command keep their
// defaults.
ed::BetweenMarkers between(ed::BetweenMarkers::Action a) { return ed::BetweenMarkers{.command = a}; }
// go, quick and spot return their argument unchanged. They exist so that a braced list such as
// go({.direction = Prev, .select = true}) gets a concrete type before it reaches a builder that
// deduces P. Fields a row leaves out keep their defaults, so go({}) is a Goto with every field at
// its default.
mk::Goto go(mk::Goto g) { return g; }
mk::QuickMarker quick(mk::QuickMarker q) { return q; }
// spot({}) gives a SendToDaw with every field defaulted, and rows then override only the fields
// they need, such as daw, command or selection.
sm::SendToDaw spot(sm::SendToDaw s) { return s; }

// Always returns an engaged optional: even an empty list yields an empty vector, which differs
// from a row that leaves .modifiers out. The modifiers keep the order in which they are written.
std::optional<std::vector<M>> mods(std::initializer_list<M> list) { return std::vector<M>(list); }
// Same shape as mods, for the apps a row names. A row listing two apps keeps them in the order
// written, and the optional is engaged even for an empty list.
std::optional<std::vector<A>> apps(std::initializer_list<A> list) { return std::vector<A>(list); }
std::optional<event_tap::midi::MidiTrigger> note_on(std::uint8_t note) {
  // Describes only a note-on message with the given note; any other field of MidiTrigger keeps its
  // default.
  return event_tap::midi::MidiTrigger{.msg = event_tap::midi::Msg::NoteOn, .note = note};
}
// Keeps the items in the order written. Each braced entry is a TapItem that sets only the fields
// it names, and the rest keep their member initialisers.
std::optional<mt::Multitap> taps(std::initializer_list<mt::TapItem> items) { return mt::Multitap{.items = items}; }

// An item that runs a command and has the empty name.
mt::TapItem run(hk::Command c) { return mt::TapItem{.name = std::string(), .command = std::move(c)}; }

// Passed as the payload of tags that carry no fields, such as probe, verify or clear_heal. P is
// then deduced as describe::NoFields, since deduction by value drops the const.
constexpr auto NoFields = describe::NoFields{};
// Short names for enumerators that the rows use often. Rows that omit .direction take Goto's
// default direction instead of naming one.
constexpr auto Prev = mk::Goto::Direction::Prev;
constexpr auto Between = mk::Goto::Direction::Between;
// Set turns a quickmarker row from going to a marker into updating it, as the paired rows named Go
// To and Update show. Rows without .action keep QuickMarker's default.
constexpr auto Set = mk::QuickMarker::Action::Set;
using BM = ed::BetweenMarkers::Action;

// Designated initialisers must follow the declaration order of Hotkey's members, so a new row has
// to keep the order used here: name, key, modifiers, midi, apps, window, then command or multitap.
// Several rows share a key and modifiers and differ only in .apps, as the two ctrl+s rows do, so a
// key alone does not pick a row. The vector is built from an initializer list, whose elements are
// const, so each row is copied into the result.
std::vector<Hotkey> build() {
  // One row per binding, in table order.
  // clang-format off
  return {
      {.name = "Debug info about current window", .key = K::w, .modifiers = mods({M::cmd, M::shift, M::opt}),
       .command = mac({.command = Act::print_current_window})},
      {.name = "Import Config File", .key = K::i, .modifiers = mods({M::hypr}), .command = cfg(Command::Reload)},
      {.name = "Export Config File", .key = K::w, .modifiers = mods({M::hypr}), .command = cfg(Command::ExportJson)},
      {.name = "Debug info about current application", .key = K::a, .modifiers = mods({M::cmd, M::shift, M::opt}),
       .command = mac({.command = Act::print_current_app})},
      {.name = "Eject All Drives", .key = K::e, .modifiers = mods({M::hyper}),
       .command = mac({.command = Act::eject_all_drives})},
      {.name = "Dump Pro Tools AX tree", .key = K::d, .modifiers = mods({M::hypr}),
       .command = pt<"menu">(menu<"dump">(mm::Dump{}))},
      {.name = "Dump Pro Tools AX tree (delayed, catch popup)", .key = K::m, .modifiers = mods({M::hypr}),
       .command = pt<"menu">(menu<"dump">(mm::Dump{.delay_ms = 3000}))},
      {.name = "Find Track options popup (id=opts)", .key = K::f, .modifiers = mods({M::hypr}),
       .command = pt<"menu">(menu<"find">(mm::Find{.id = "opts"}))},
      {.name = "Probe element under mouse", .key = K::o, .modifiers = mods({M::hypr}),
       .command = pt<"menu">(menu<"probe">(NoFields))},
      {.name = "Grid Value: 1 frame", .key = K::semicolon, .modifiers = mods({M::hypr}),
       .command = pt<"menu">(menu<"grid_value">(item(mm::TimeValue::Item::OneFrame)))},
      {.name = "Nudge Value: 1 frame", .key = K::quote, .modifiers = mods({M::hypr}),
       .command = pt<"menu">(menu<"nudge_value">(item(mm::TimeValue::Item::OneFrame)))},
      {.name = "Verify menu triggers", .key = K::q, .modifiers = mods({M::hypr}),
       .command = pt<"menu">(menu<"verify">(NoFields))},
      {.name = "Set Preferences to Velt Favorites", .key = K::p, .modifiers = mods({M::hypr}),
       .command = pt<"prefs">(NoFields)},
      {.name = "Clip menu: Sort by Descending", .key = K::l, .modifiers = mods({M::hypr}),
       .command = pt<"menu">(menu<"clip_list">(item(mm::ClipList::Item::SortDescending)))},
      {.name = "Relink Menu", .key = K::r, .modifiers = mods({M::hypr}),
       .command = pt<"menu">(menu<"menu_bar">(tagged<mb::Commands, "window">(item(mb::Window::Item::Relink))))},
      // Pro Tools
      {.name = "Minimize All Tracks", .key = K::minus, .modifiers = mods({M::hyper}), .apps = apps({A::Protools}),
       .command = pt<"track">(track<"minimize">(pp::Track::Minimize::All))},
      {.name = "Solo Only Selected Tracks", .key = K::s, .modifiers = mods({M::shift, M::cmd}),
       .apps = apps({A::Protools}), .command = pt<"track">(track<"solo">(pp::Track::Solo::Selected))},
      {.name = "Clear All Track Solos", .key = K::s, .modifiers = mods({M::opt, M::shift}), .apps = apps({A::Protools}),
       .command = pt<"track">(track<"solo">(pp::Track::Solo::Clear))},
      {.name = "Conform Insertion", .key = K::return_key, .modifiers = mods({M::cmd, M::opt}),
       .apps = apps({A::Protools}), .command = pt<"edit">(edit<"conform">(ed::Conform::Insert))},
      {.name = "Conform Deletion", .key = K::backspace, .modifiers = mods({M::cmd, M::opt}),
       .apps = apps({A::Protools}), .command = pt<"edit">(edit<"conform">(ed::Conform::Delete))},
      {.name = "Trim to Backgrounds", .key = K::t, .modifiers = mods({M::hyper}), .apps = apps({A::Protools}),
       .command = pt<"edit">(edit<"between_markers">(between(BM::Trim)))},
      {.name = "Trim Start to Backgrounds", .key = K::b, .modifiers = mods({M::hyper}), .apps = apps({A::Protools}),
       .command = pt<"edit">(edit<"between_markers">(between(BM::TrimStart)))},
      {.name = "Trim End to Backgrounds", .key = K::g, .modifiers = mods({M::hyper}), .apps = apps({A::Protools}),
       .command = pt<"edit">(edit<"between_markers">(between(BM::TrimEnd)))},
      {.name = "Paste Backgrounds", .key = K::v, .modifiers = mods({M::hyper}), .apps = apps({A::Protools}),
       .command = pt<"edit">(edit<"between_markers">(between(BM::Paste)))},
      {.name = "Copy Backgrounds", .key = K::c, .modifiers = mods({M::hyper}), .apps = apps({A::Protools}),
       .command = pt<"edit">(edit<"between_markers">(between(BM::Copy)))},
      {.name = "Remove Backgrounds", .key = K::x, .modifiers = mods({M::hyper}), .apps = apps({A::Protools}),
       .command = pt<"edit">(edit<"between_markers">(between(BM::Clear)))},
      {.name = "Crossfade with Automation", .key = K::f, .apps = apps({A::Protools}), .window = "EDIT",
       .command = pt<"edit">(edit<"crossfade">(ed::Crossfade{}))},
      {.name = "Crossfade Adjust", .key = K::f, .modifiers = mods({M::shift, M::ctrl}), .apps = apps({A::Protools}),
       .command = pt<"edit">(edit<"crossfade">(
           ed::Crossfade{.snap_to_grid = true, .adjust_selection = 1.0f, .fill_selection = true}))},
      {.name = "Heal", .key = K::h, .modifiers = mods({M::cmd, M::shift}), .apps = apps({A::Protools}),
       .command = pt<"edit">(edit<"clear_heal">(NoFields))},
      {.name = "Trim to Match Selection", .key = K::t, .modifiers = mods({M::cmd}), .apps = apps({A::Protools}),
       .command = pt<"edit">(edit<"trim_to_selection">(NoFields))},
      {.name = "Pro Tools Version Up Session", .key = K::up, .modifiers = mods({M::cmd, M::opt, M::ctrl}),
       .apps = apps({A::Protools}), .command = pt<"version_up">(pp::VersionUp{.tag = "Velt"})},
      {.name = "Export Selection", .key = K::s, .modifiers = mods({M::cmd, M::opt, M::ctrl}),
       .apps = apps({A::Protools}), .command = pt<"export_selected">(pp::ExportSelected::SessionOnly)},
      {.name = "Export Selection with Copy", .key = K::e, .modifiers = mods({M::shift, M::cmd, M::opt, M::ctrl}),
       .apps = apps({A::Protools}), .command = pt<"export_selected">(pp::ExportSelected::CopyAudio)},
      // Markers
      {.name = "Select to Previous Marker", .key = K::keypad_minus, .modifiers = mods({M::shift}),
       .apps = apps({A::Protools}),
       .command = pt<"marker">(marker<"goto">(go({.direction = Prev, .select = true})))},
      {.name = "Select to Next Marker", .key = K::keypad_plus, .modifiers = mods({M::shift}),
       .apps = apps({A::Protools}), .command = pt<"marker">(marker<"goto">(go({.select = true})))},
      {.name = "Select to Previous Marker BG", .key = K::keypad_7, .modifiers = mods({M::shift}),
       .apps = apps({A::Protools}),
       .command = pt<"marker">(marker<"goto">(go({.direction = Prev, .ruler = "BG", .select = true})))},
      {.name = "Select BG", .key = K::keypad_8, .modifiers = mods({M::shift}), .apps = apps({A::Protools}),
       .command = pt<"marker">(marker<"goto">(go({.direction = Between, .ruler = "BG", .select = true})))},
      {.name = "Select to Next Marker BG", .key = K::keypad_9, .modifiers = mods({M::shift}),
       .apps = apps({A::Protools}),
       .command = pt<"marker">(marker<"goto">(go({.ruler = "BG", .select = true})))},
      {.name = "Select Between Markers", .key = K::keypad_multiply, .modifiers = mods({M::shift}),
       .apps = apps({A::Protools}), .command = pt<"marker">(marker<"goto">(go({.direction = Between})))},
      {.name = "Go To Next Marker", .key = K::tab, .modifiers = mods({M::ctrl}), .apps = apps({A::Protools}),
       .command = pt<"marker">(marker<"goto">(go({})))},
      {.name = "Go To Previous Marker", .key = K::tab, .modifiers = mods({M::opt, M::ctrl}),
       .apps = apps({A::Protools}), .command = pt<"marker">(marker<"goto">(go({.direction = Prev})))},
      {.name = "Go To Quickmarker 0", .key = K::_0, .modifiers = mods({M::shift}), .apps = apps({A::Protools}),
       .command = pt<"marker">(marker<"quickmarker">(quick({})))},
      {.name = "Update Quickmarker 0", .key = K::_0, .modifiers = mods({M::ctrl, M::shift}),
       .apps = apps({A::Protools}),
       .command = pt<"marker">(marker<"quickmarker">(quick({.color = mk::Color::green, .action = Set})))},
      {.name = "Go To Quickmarker 1", .key = K::_7, .modifiers = mods({M::shift}), .apps = apps({A::Protools}),
       .command = pt<"marker">(marker<"quickmarker">(quick({.number = 1})))},
      {.name = "Update Quickmarker 1", .key = K::_7, .modifiers = mods({M::ctrl, M::shift}),
       .apps = apps({A::Protools}),
       .command = pt<"marker">(marker<"quickmarker">(quick({.number = 1, .action = Set})))},
      {.name = "Go To Quickmarker 2", .key = K::_8, .modifiers = mods({M::shift}), .apps = apps({A::Protools}),
       .command = pt<"marker">(marker<"quickmarker">(quick({.number = 2})))},
      {.name = "Update Quickmarker 2", .key = K::_8, .modifiers = mods({M::ctrl, M::shift}),
       .apps = apps({A::Protools}),
       .command = pt<"marker">(marker<"quickmarker">(quick({.number = 2, .action = Set})))},
      {.name = "Go To Quickmarker 3", .key = K::_9, .modifiers = mods({M::shift}), .apps = apps({A::Protools}),
       .command = pt<"marker">(marker<"quickmarker">(quick({.number = 3})))},
      {.name = "Update Quickmarker 3", .key = K::_9, .modifiers = mods({M::ctrl, M::shift}),
       .apps = apps({A::Protools}),
       .command = pt<"marker">(marker<"quickmarker">(quick({.number = 3, .action = Set})))},
      // AudioSuite and external editors
      {.name = "Preview Audiosuite", .key = K::space, .modifiers = mods({M::ctrl}), .apps = apps({A::Protools}),
       .command = pt<"plugin">(pp::Plugin::Preview)},
      {.name = "Render Audiosuite", .key = K::return_key, .modifiers = mods({M::ctrl}), .apps = apps({A::Protools}),
       .command = pt<"plugin">(pp::Plugin::Render)},
      {.name = "Reverse Clip", .key = K::h, .modifiers = mods({M::ctrl}), .midi = note_on(77),
       .apps = apps({A::Protools}),
       .multitap = taps({{.name = "Reverse", .parent_menu = "Avid", .render = true, .close = true}})},
      {.name = "iZotope RX 11 Connect", .key = K::backslash, .modifiers = mods({M::ctrl}), .midi = note_on(80),
       .apps = apps({A::Protools, A::Rx}), .command = pt<"plugin">(pp::Plugin::RXConnect)},
      {.name = "Reverb Selector", .key = K::u, .modifiers = mods({M::ctrl}), .midi = note_on(83),
       .apps = apps({A::Protools}),
       .multitap = taps({{.name = "ValhallaVintageVerb", .parent_menu = "Reverb"},
                         {.name = "Altiverb 8", .parent_menu = "Reverb"},
                         {.name = "ValhallaSupermassive", .parent_menu = "Reverb"},
                         {.name = "Irid", .parent_menu = "Reverb"}})},
      {.name = "Delay Selector", .key = K::i, .modifiers = mods({M::ctrl}), .midi = note_on(82),
       .apps = apps({A::Protools}),
       .multitap = taps({{.name = "ValhallaDelay", .parent_menu = "Delay"},
                         {.name = "Slapper", .parent_menu = "Delay"},
                         {.name = "GRM Delays", .parent_menu = "Delay"},
                         {.name = "ValhallaFreqEcho", .parent_menu = "Delay"}})},
      {.name = "Dynamics Selector", .key = K::o, .modifiers = mods({M::ctrl}), .midi = note_on(79),
       .apps = apps({A::Protools}),
       .multitap = taps({{.name = "Black Box Analog Design HG-2", .parent_menu = "Plugin Alliance"},
                         {.name = "6060 Ultimate MC", .parent_menu = "Dynamics"},
                         {.name = "Analog Channel AC202", .parent_menu = "Dynamics"},
                         {.name = "ML8000 Limiter", .parent_menu = "Dynamics"}})},
      {.name = "Doppler Selector", .key = K::_7, .modifiers = mods({M::ctrl}), .midi = note_on(75),
       .apps = apps({A::Protools}),
       .multitap = taps({{.name = "DopplerPro", .parent_menu = "Tonsturm"},
                         {.name = "TRAVELER", .parent_menu = "Tonsturm"}})},
      {.name = "Pitch Shift Selector", .key = K::p, .modifiers = mods({M::ctrl}), .midi = note_on(75),
       .apps = apps({A::Protools}),
       .multitap = taps({{.name = "Relativity", .parent_menu = "Pitch Shift"},
                         {.name = "Pitch 'n Time Pro", .parent_menu = "Pitch Shift", .analyze = true},
                         {.name = "X-Form", .parent_menu = "Pitch Shift"},
                         {.name = "Vari-Fi", .parent_menu = "Pitch Shift"}})},
      {.name = "Sci-Fi", .key = K::_8, .modifiers = mods({M::ctrl}), .midi = note_on(76), .apps = apps({A::Protools}),
       .multitap = taps({{.name = "MCombMB", .parent_menu = "MeldaProduction"},
                         {.name = "FrqShift", .parent_menu = "Tonsturm", .analyze = true}})},
      {.name = "Modulation", .key = K::_9, .modifiers = mods({M::ctrl}), .midi = note_on(78),
       .apps = apps({A::Protools}),
       .multitap = taps({{.name = "Tremolator", .parent_menu = "SoundToys"},
                         {.name = "Envy", .parent_menu = "The Cargo Cult", .analyze = true}})},
      {.name = "Noise Reduction Selector", .key = K::_0, .modifiers = mods({M::ctrl}), .midi = note_on(81),
       .apps = apps({A::Protools}),
       .multitap = taps({{.name = "Brusfri", .parent_menu = "Noise Reduction"},
                         {.name = "RX 11 Spectral De-noise", .parent_menu = "Noise Reduction", .analyze = true},
                         {.name = "RX 11 De-click", .parent_menu = "Noise Reduction"},
                         {.name = "RX 11 De-clip", .parent_menu = "Noise Reduction"}})},
      {.name = "SpectraLayers", .key = K::minus, .modifiers = mods({M::ctrl}), .midi = note_on(81),
       .apps = apps({A::Protools, A::Spectralayers}), .command = pt<"plugin">(pp::Plugin::Spectralayers)},
      {.name = "Toggle Clips within selection", .key = K::grave, .apps = apps({A::Protools}),
       .multitap = taps({
           run(mac({.app = A::Protools, .key = K::escape, .modifiers = {M::opt}, .command = Act::keypress})),
           run(mac({.app = A::Protools, .key = K::escape, .modifiers = {M::opt, M::shift}, .command = Act::keypress})),
           run(pt<"menu">(menu<"track_list">(item(mm::TrackList::Item::ShowOnlyTracksWithClipsInSelection)))),
           run(pt<"menu">(menu<"track_list">(item(mm::TrackList::Item::RestorePreviouslyShownTracks)))),
       })},
      {.name = "Toggle Automation within selection", .key = K::grave, .modifiers = mods({M::opt}),
       .apps = apps({A::Protools}),
       .multitap = taps({
           run(mac({.app = A::Protools, .key = K::minus, .modifiers = {M::shift}, .command = Act::keypress})),
           run(mac({.app = A::Protools, .key = K::minus, .modifiers = {M::opt, M::shift}, .command = Act::keypress})),
           run(pt<"menu">(menu<"track_list">(item(mm::TrackList::Item::ShowOnlyTracksWithClipsInSelection)))),
           run(pt<"menu">(menu<"track_list">(item(mm::TrackList::Item::RestorePreviouslyShownTracks)))),
       })},
      // Soundminer
      {.name = "Spot to DAW", .key = K::s, .modifiers = mods({M::ctrl}), .apps = apps({A::Soundminer}),
       .command = sm_<"send_to_daw">(spot({}))},
      {.name = "Spot to Pro Tools", .key = K::s, .modifiers = mods({M::ctrl}), .apps = apps({A::Protools}),
       .command = sm_<"send_to_daw">(spot({.daw = A::Protools}))},
      {.name = "BG Spot to Pro Tools", .key = K::s, .modifiers = mods({M::hypr}),
       .apps = apps({A::Protools, A::Soundminer}),
       .command = sm_<"send_to_daw">(spot({.daw = A::Protools, .selection = true}))},
      {.name = "Send to Pro Tools", .key = K::f1, .apps = apps({A::Soundminer}),
       .command = sm_<"send_to_daw">(spot({.daw = A::Protools, .command = "Bring Into DAW"}))},
      {.name = "Send Selection to Pro Tools", .key = K::f1, .modifiers = mods({M::hypr}),
       .apps = apps({A::Soundminer}),
       .command = sm_<"send_to_daw">(spot({.daw = A::Protools, .command = "Bring Into DAW", .spot_as_region = false}))},
      {.name = "Send to RX 11", .key = K::f3, .apps = apps({A::Soundminer}),
       .command = sm_<"send_to_daw">(spot({.daw = A::Rx, .command = "Send Files to DAW", .launch = true}))},
      {.name = "Copy Files", .key = K::f12, .apps = apps({A::Soundminer}),
       .command = sm_<"send_to_daw">(
           spot({.daw = A::None, .command = "Bring Into DAW", .original_sample_rate = true}))},
      {.name = "Select Spotting Folder", .key = K::f11, .apps = apps({A::Soundminer}),
       .command = sm_<"select_spotting_folder">(NoFields)},
      {.name = "Select No DAW", .key = K::f10, .apps = apps({A::Soundminer}),
       .command = sm_<"select_daw">(sm::SelectDaw{})},
      {.name = "Launch SM Velt", .key = K::_0, .modifiers = mods({M::hypr}),
       .command = sm_<"launch">(sm::LaunchProfile::Velt)},
      {.name = "Launch SM Ambrisk", .key = K::_9, .modifiers = mods({M::hypr}),
       .command = sm_<"launch">(sm::LaunchProfile::Ambrisk)},
      {.name = "Launch SM Quorrel", .key = K::_8, .modifiers = mods({M::hypr}),
       .command = sm_<"launch">(sm::LaunchProfile::Quorrel)},
      // Applications
      {.name = "Launch Sorvane", .key = K::_7, .modifiers = mods({M::hypr}),
       .command = mac({.app = A::Sorvane, .command = Act::launch})},
      {.name = "Toggle Protools/Soundminer", .key = K::tab, .modifiers = mods({M::opt}),
       .command = pt<"toggle">(pp::Toggle::Soundminer)},
      {.name = "Toggle Protools/Reaper", .key = K::tab, .modifiers = mods({M::opt, M::cmd}),
       .command = pt<"toggle">(pp::Toggle::Reaper)},
      {.name = "Toggle New Old Timeline", .key = K::y, .modifiers = mods({M::hypr}),
       .apps = apps({A::Protools, A::Matchbox}),
       .command = mac({.app = A::Matchbox,
                       .menu_path = {"Reconform", "Jump DAW between Old / New"},
                       .command = Act::click_menu})},
      {.name = "Toggle Grabber", .key = K::o, .apps = apps({A::Protools}), .window = "EDIT",
       .command = pt<"toggle">(pp::Toggle::Grabber)},
      {.name = "Show Hotkey Reference", .key = K::h, .modifiers = mods({M::hypr}),
       .command = mac({.command = Act::show_hotkeys})},
      {.name = "Show UCS", .key = K::u, .modifiers = mods({M::hypr}),
       .command = ucs_({.add_underscore = true, .minimal = true})},
  };
  // clang-format on
}

}  // namespace

// The function-local static is initialised the first time any thread gets here, and the language
// makes concurrent first callers wait for that one initialisation, so build runs once per process.
// The span points into that vector: since the vector is const and its storage is kept, callers may
// hold the span rather than copy the rows.
std::span<const hotkeys::Hotkey> builtin_bindings() {
  // Built on first use and never freed, so a reader on any thread may keep walking it until
  // the process ends.
  static base::NeverDestroyed<const std::vector<Hotkey>> table(build());
  // The const vector converts implicitly to a span over all its rows, in the order build wrote
  // them, and no row is copied.
  return *table;
}

}  // namespace zimbrel::config
