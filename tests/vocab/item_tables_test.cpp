// Menu-bar and popup-list item tables: names, positions and title paths.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "vocab/hotkeys/describe.hpp"
#include "vocab/protools/menus/menubar.hpp"
#include "vocab/protools/menus/menus.hpp"

namespace {

namespace describe = zimbrel::describe;
namespace mb = zimbrel::protools::menus::menubar;
namespace mm = zimbrel::protools::menus::menus;

using Path = std::vector<std::string_view>;

// The title path is copied into a vector of string_views so it can be compared with a braced list
// of literals.
template <class E>
Path path_of(E item) {
  const auto& p = describe::title_path(item);
  return Path(p.begin(), p.end());
}

// ListFacts holds an item table's expected size and the names of its first and last members.
struct ListFacts {
  std::size_t count;
  std::string_view first;
  std::string_view last;
};

// Every name reads back to its own member at its own position, and the member names itself.
template <class E>
void check_list(const ListFacts& facts, std::string_view menu_title = {}) {
  const auto& members = describe::Enum<E>::members;
  SCOPED_TRACE(std::string(describe::Enum<E>::name));
  ASSERT_EQ(members.size(), facts.count);
  EXPECT_EQ(members.front().name, facts.first);
  EXPECT_EQ(members.back().name, facts.last);
  for (std::size_t i = 0; i < members.size(); ++i) {
    const auto& m = members[i];
    // In these item tables each value equals its position, so from_value and position_of_name can
    // both be checked against the same index i.
    EXPECT_EQ(static_cast<std::size_t>(m.value), i) << m.name;
    EXPECT_EQ(describe::from_name<E>(m.name), m.value) << m.name;
    EXPECT_EQ(describe::position_of_name<E>(m.name), i) << m.name;
    EXPECT_EQ(describe::name_of(m.value), m.name);
    EXPECT_EQ(describe::from_value<E>(static_cast<std::int64_t>(i)), m.value);
    const auto& path = describe::title_path(m.value);
    // Popup lists have no menu title and their paths have one or two levels. Menu-bar paths start
    // with the menu's own title, followed by one or two more levels.
    if (menu_title.empty()) {
      EXPECT_TRUE(path.size() == 1 || path.size() == 2) << m.name;
    } else {
      EXPECT_TRUE(path.size() == 2 || path.size() == 3) << m.name;
      EXPECT_EQ(path[0], menu_title) << m.name;
    }
    // No level of any path may be an empty title.
    for (std::string_view title : path) EXPECT_FALSE(title.empty()) << m.name;
    // Names are plain identifiers, distinct within the list even ignoring case.
    for (std::size_t j = 0; j < i; ++j) {
      // Both names are lowercased into copies before comparing, so two names that differ only in
      // case fail. The pairwise loop makes 4,753 comparisons for the 98-item Edit table.
      std::string a(m.name), b(members[j].name);
      for (auto& c : a) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      for (auto& c : b) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      EXPECT_NE(a, b);
    }
  }
  // Position count is one past the end and -1 is before the start, so both must be rejected, as
  // must the empty name.
  EXPECT_FALSE(describe::from_position<E>(static_cast<std::int64_t>(facts.count)));
  EXPECT_FALSE(describe::from_position<E>(-1));
  EXPECT_FALSE(describe::from_name<E>(""));
}

TEST(VocabMenuBarItems, EveryMenuReadsBackAndStartsWithItsTitle) {
  check_list<mb::File::Item>({30, "New", "SignIn"}, "File");
  check_list<mb::Edit::Item>({98, "CanTUndo", "FadesFadeToEnd"}, "Edit");
  check_list<mb::View::Item>({116, "MixWindowViewsMicPreamps", "MainCounterSamples"}, "View");
  check_list<mb::Track::Item>({72, "New", "CreateClickTrack"}, "Track");
  check_list<mb::Clip::Item>({30, "EditLockUnlock", "RemovePitchShift"}, "Clip");
  check_list<mb::Event::Item>({32, "TimeOperationsTimeOperationsWindow", "RetrospectiveRecord"}, "Event");
  check_list<mb::Options::Item>({41, "DestructiveRecord", "LowLatencyMonitoring"}, "Options");
  check_list<mb::Setup::Item>({20, "Hardware", "Preferences"}, "Setup");
  check_list<mb::Window::Item>({53, "ConfigurationsWindowConfigurationList", "SystemUsage"}, "Window");
  // The nine menu tables sum to 30+98+116+72+30+32+41+20+53 = 492. The next test reaches the same
  // total through menu_list, so both views must agree.
  std::size_t total = 0;
  for (std::size_t n :
       {describe::Enum<mb::File::Item>::members.size(), describe::Enum<mb::Edit::Item>::members.size(),
        describe::Enum<mb::View::Item>::members.size(), describe::Enum<mb::Track::Item>::members.size(),
        describe::Enum<mb::Clip::Item>::members.size(), describe::Enum<mb::Event::Item>::members.size(),
        describe::Enum<mb::Options::Item>::members.size(), describe::Enum<mb::Setup::Item>::members.size(),
        describe::Enum<mb::Window::Item>::members.size()})
    total += n;
  EXPECT_EQ(total, 492u);
}

// Popup lists are checked without a title, so their paths start at the popup's own top level.
TEST(VocabPopupListItems, EveryListReadsBack) {
  check_list<mm::TrackList::Item>({32, "ShowAllTracks", "SortByVoice"});
  check_list<mm::GroupList::Item>({8, "NewGroup", "DisplayAllGroups"});
  check_list<mm::ClipList::Item>({48, "SelectParentInSessionBrowser", "SortDescending"});
  check_list<mm::ClipFilter::Item>({8, "Audio", "IncludeSubsequentlyAddedClips"});
  check_list<mm::TrackName::Item>({20, "Hide", "GlobalRendererManagement"});
  check_list<mm::TimeValue::Item>({13, "OneSecond", "FollowMainTimeScale"});
}

TEST(VocabMenuBarItems, MenuListAndCommandPaths) {
  std::size_t total = 0;
  // menu_list has one entry per menu, in the same order as the menubar Commands tags, so entry i
  // describes the alternative at tag i. Every path in an entry starts with that entry's title.
  for (std::size_t i = 0; i < mb::menu_list.size(); ++i) {
    const auto& menu = mb::menu_list[i];
    EXPECT_EQ(menu.tag, describe::Union<mb::Commands>::tags[i]);
    for (const auto& path : menu.paths) EXPECT_EQ(path[0], menu.title);
    total += menu.paths.size();
  }
  EXPECT_EQ(total, 492u);
  mb::Commands command{zimbrel::protools::menus::menus::ItemCommand<mb::Window::Item>{mb::Window::Item::SystemUsage}};
  EXPECT_EQ(path_of(mb::Window::Item::SystemUsage), (Path{"Window", "System Usage"}));
  // title_path on a Commands returns a reference into menu_list rather than a copy. Window is
  // entry 8 and SystemUsage is its last item, at index 52 of 53, so the addresses match.
  EXPECT_EQ(&mb::title_path(command), &mb::menu_list[8].paths[52]);
}

// The paths hold the exact characters of the menu titles. Three-dot ellipses, the single-character
// ellipsis, apostrophes and leading spaces all have to match.
TEST(VocabTitlePaths, TextsAreExact) {
  EXPECT_EQ(path_of(mb::File::Item::SaveSession), (Path{"File", "Save Session"}));
  EXPECT_EQ(path_of(mb::File::Item::OpenSession), (Path{"File", "Open", "Session..."}));
  EXPECT_EQ(path_of(mb::File::Item::SendToSibelius), (Path{"File", "Send To...", "Sibelius"}));
  EXPECT_EQ(path_of(mb::Edit::Item::SpaceClips), (Path{"Edit", "Space Clips\u2026"}));
  // The same check in explicit bytes ties the titles to UTF-8, so a different execution character
  // set would fail here.
  EXPECT_EQ(path_of(mb::Edit::Item::SpaceClips)[1], "Space Clips\xE2\x80\xA6");
  EXPECT_EQ(path_of(mb::Edit::Item::Repeat), (Path{"Edit", "Repeat..."}));
  EXPECT_EQ(path_of(mb::Edit::Item::CanTUndo), (Path{"Edit", "Can't Undo"}));
  EXPECT_EQ(path_of(mb::Edit::Item::CanTRedo), (Path{"Edit", "Can't Redo"}));
  EXPECT_EQ(path_of(mb::Edit::Item::FadesFadeToEnd), (Path{"Edit", "Fades", "Fade to End"}));
  // The Rulers and Other Displays subitems carry four leading spaces in their titles.
  EXPECT_EQ(path_of(mb::View::Item::RulersTempoEditor), (Path{"View", "Rulers", "    Tempo Editor"}));
  EXPECT_EQ(path_of(mb::View::Item::RulersKeySignatureStaff), (Path{"View", "Rulers", "    Key Signature Staff"}));
  EXPECT_EQ(path_of(mb::View::Item::OtherDisplaysMIDIEditor), (Path{"View", "Other Displays", "    MIDI Editor"}));
  EXPECT_EQ(path_of(mb::View::Item::OtherDisplaysClipEffects), (Path{"View", "Other Displays", "    Clip Effects"}));
  EXPECT_EQ(path_of(mb::Options::Item::SoloModeXORCancelsPreviousSolo),
            (Path{"Options", "Solo Mode", "X-OR (Cancels Previous Solo)"}));
  EXPECT_EQ(path_of(mb::Track::Item::ExtractMIDIToNewTrack), (Path{"Track", "Extract MIDI to New Track"}));

  // Only these four View titles carry leading spaces; no other title anywhere begins or ends with one.
  int spaced = 0;
  for (const auto& p : describe::Titles<mb::View::Item>::paths)
    for (std::string_view t : p) spaced += t.starts_with(' ');
  EXPECT_EQ(spaced, 4);
  // The one ellipsis character of the menu bar is in "Space Clips…".
  int ellipses = 0;
  // count adds one for each title containing the ellipsis character, across all nine menu tables.
  auto count = [&](const auto& paths) {
    for (const auto& p : paths)
      for (std::string_view t : p) ellipses += t.find("\u2026") != std::string_view::npos;
  };
  count(describe::Titles<mb::File::Item>::paths);
  count(describe::Titles<mb::Edit::Item>::paths);
  count(describe::Titles<mb::View::Item>::paths);
  count(describe::Titles<mb::Track::Item>::paths);
  count(describe::Titles<mb::Clip::Item>::paths);
  count(describe::Titles<mb::Event::Item>::paths);
  count(describe::Titles<mb::Options::Item>::paths);
  count(describe::Titles<mb::Setup::Item>::paths);
  count(describe::Titles<mb::Window::Item>::paths);
  EXPECT_EQ(ellipses, 1);

  // Popup-list paths have no menu level, so a first level such as "Show Only" is the popup's
  // submenu.
  EXPECT_EQ(path_of(mm::TrackList::Item::ShowOnlyMidiTracks), (Path{"Show Only", "MIDI Tracks"}));
  EXPECT_EQ(path_of(mm::TrackList::Item::ShowOnlyTracksWithClipsInSelection),
            (Path{"Show Only", "Tracks With Clips Within Timeline Selection"}));
  EXPECT_EQ(path_of(mm::ClipList::Item::SortByName), (Path{"Sort by", "Name"}));
  EXPECT_EQ(path_of(mm::ClipList::Item::TimelineDropOrder), (Path{"Timeline Drop Order"}));
  // The name and the title differ here: the title keeps a second "By" after "Sort by".
  EXPECT_EQ(path_of(mm::ClipList::Item::SortByChannelName), (Path{"Sort by", "By Channel Name"}));
  EXPECT_EQ(path_of(mm::TrackName::Item::Rename), (Path{"Rename..."}));
  EXPECT_EQ(path_of(mm::TimeValue::Item::HalfFrame), (Path{"1/2 frame"}));
  EXPECT_EQ(path_of(mm::TimeValue::Item::FormatBarsBeats), (Path{"Bars|Beats"}));
  EXPECT_EQ(path_of(mm::ClipFilter::Item::IncludeSubsequentlyAddedClips), (Path{"Include subsequently added clips"}));
  // Titles are NUL-terminated for the bridge.
  EXPECT_EQ(describe::title_path(mm::GroupList::Item::NewGroup).titles[0][12], '\0');
}

TEST(VocabItemNames, SharedNamesResolvePerList) {
  // Item names are scoped to their own table. The same name can sit at different positions in
  // different lists, such as Rename at 2 in ClipList and 11 in TrackName.
  EXPECT_EQ(describe::position_of_name<mm::ClipList::Item>("Rename"), 2u);
  EXPECT_EQ(describe::position_of_name<mm::TrackName::Item>("Rename"), 11u);
  EXPECT_EQ(describe::position_of_name<mm::ClipList::Item>("BatchRename"), 3u);
  EXPECT_EQ(describe::position_of_name<mm::TrackName::Item>("BatchRename"), 12u);
  EXPECT_EQ(describe::position_of_name<mm::TrackList::Item>("SortByName"), 27u);
  EXPECT_EQ(describe::position_of_name<mm::ClipList::Item>("SortByName"), 31u);
  EXPECT_EQ(describe::position_of_name<mm::TrackList::Item>("RestorePreviouslyShownTracks"), 4u);
  EXPECT_EQ(describe::position_of_name<mm::GroupList::Item>("RestorePreviouslyShownTracks"), 4u);
  EXPECT_EQ(describe::position_of_name<mm::TimeValue::Item>("FormatTimecode"), 8u);
  // Lookup never falls through to another table: GroupList lacks ShowAllTracks and TrackList lacks
  // Rename.
  EXPECT_FALSE(describe::from_name<mm::GroupList::Item>("ShowAllTracks"));
  EXPECT_FALSE(describe::from_name<mm::TrackList::Item>("Rename"));
  EXPECT_EQ(describe::position_of_name<mb::Clip::Item>("Rename"), 17u);
  EXPECT_EQ(describe::position_of_name<mb::Window::Item>("SystemUsage"), 52u);
  // Menu-bar names shared between menus.
  EXPECT_TRUE(describe::from_name<mb::Edit::Item>("Duplicate"));
  EXPECT_TRUE(describe::from_name<mb::Track::Item>("Duplicate"));
  EXPECT_TRUE(describe::from_name<mb::Track::Item>("Group"));
  EXPECT_TRUE(describe::from_name<mb::Clip::Item>("Group"));
  // Duplicate is in both the Edit and Track tables, but the paths differ because each starts with
  // its own menu's title.
  EXPECT_NE(path_of(*describe::from_name<mb::Edit::Item>("Duplicate")),
            path_of(*describe::from_name<mb::Track::Item>("Duplicate")));
}

TEST(VocabItemNames, CaseMattersAndNamesMatchWhole) {
  // Matching is case-sensitive: TrackName spells Midi, the menu-bar Track table spells MIDI, and
  // neither accepts the other's form.
  EXPECT_EQ(describe::from_name<mm::TrackName::Item>("ExtractMidiToNewTrack"),
            mm::TrackName::Item::ExtractMidiToNewTrack);
  EXPECT_FALSE(describe::from_name<mm::TrackName::Item>("ExtractMIDIToNewTrack"));
  EXPECT_EQ(describe::from_name<mb::Track::Item>("ExtractMIDIToNewTrack"), mb::Track::Item::ExtractMIDIToNewTrack);
  EXPECT_FALSE(describe::from_name<mb::Track::Item>("ExtractMidiToNewTrack"));
  EXPECT_FALSE(describe::from_name<mm::TrackList::Item>("sortbyname"));
  EXPECT_FALSE(describe::from_name<mm::TrackList::Item>("SHOWALLTRACKS"));
  EXPECT_FALSE(describe::from_name<mm::TrackList::Item>("ShowAllTrack"));
  EXPECT_FALSE(describe::from_name<mm::TrackList::Item>("ShowAllTracksX"));
  EXPECT_FALSE(describe::from_name<mm::TrackList::Item>(" ShowAllTracks"));
  // A 200-character name and a name ending in a NUL byte are both rejected. Lookup compares the
  // whole length, and a terminator inside the view does not end the name early.
  EXPECT_FALSE(describe::from_name<mb::View::Item>(std::string(200, 'A')));
  EXPECT_FALSE(describe::from_name<mb::File::Item>(std::string_view("SaveSession\0", 12)));
}

TEST(VocabPopupLists, IdentifiersByTag) {
  struct Row {
    std::size_t tag;
    const char* name;
    std::string_view label;
    std::string_view id;
    bool per_track;
  };
  // Each row gives a popup list's tag in the menus Commands union, its name, label, id and whether
  // it applies per track. The size check means popup_lists has exactly these seven entries, for
  // tags 1 to 7.
  const Row rows[] = {{1, "track_list", "Track List", "SHlb", false}, {2, "group_list", "Group List", "EGlb", false},
                      {3, "clip_list", "Clip List", "ARlc", false},   {4, "clip_filter", "Clip Filter", "SBfb", false},
                      {5, "track_name", "Track Name", "name", true},  {6, "nudge_value", "Nudge Value", "sta0", false},
                      {7, "grid_value", "Grid Value", "Valu", false}};
  ASSERT_EQ(mm::popup_lists.size(), std::size(rows));
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const Row& row = rows[i];
    const mm::PopupList* list = mm::popup_list(row.name);
    ASSERT_NE(list, nullptr);
    // popup_list returns a pointer into popup_lists, and each list sits at its tag minus one.
    EXPECT_EQ(list, &mm::popup_lists[i]);
    EXPECT_EQ(describe::Union<mm::Commands>::tags[row.tag], row.name);
    EXPECT_EQ(list->label, row.label);
    EXPECT_EQ(list->id, row.id);
    EXPECT_EQ(list->per_track, row.per_track);
  }
  // Each list's paths are its item table, indexed by the item's value.
  EXPECT_EQ(mm::popup_list("track_list")->paths.size(), 32u);
  EXPECT_EQ(mm::popup_list("clip_list")->paths.size(), 48u);
  // nudge_value and grid_value share one paths table, so their data pointers are equal.
  EXPECT_EQ(mm::popup_list("nudge_value")->paths.data(), mm::popup_list("grid_value")->paths.data());
  const auto& show_only_midi =
      mm::popup_list("track_list")->paths[static_cast<std::size_t>(mm::TrackList::Item::ShowOnlyMidiTracks)];
  EXPECT_EQ(Path(show_only_midi.begin(), show_only_midi.end()), (Path{"Show Only", "MIDI Tracks"}));
  // Names outside the table return nullptr.
  EXPECT_EQ(mm::popup_list("menu_bar"), nullptr);
  EXPECT_EQ(mm::popup_list("popup"), nullptr);
}

}  // namespace
