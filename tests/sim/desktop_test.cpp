// The simulated desktop's model and journal, as the bridge and trigger code will use them.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "desktop_helpers.hpp"
#include "sim/default_fixture.hpp"
#include "sim/fixture_fields.hpp"
#include "sim/protools_fixture.hpp"
#include "sim/requests.hpp"

namespace zimbrel::sim::testing {
namespace {

using platform::AxError;
using platform::Element;
using platform::Value;
using namespace std::chrono_literals;

// Bundle identifier of the default machine's main application, used by the menu, popup and app
// tests.
constexpr const char* pt = "com.avid.ProTools";

// Runs the machine's main loop on a thread of the test for the test's length.
struct MainLoop {
  // The thread starts in the initializer list and runs the shell's loop until it is terminated.
  // The lambda captures the constructor's parameter, not the member.
  explicit MainLoop(SimDesktop& d) : d(d), t([&d] { d.shell().run(); }) {}
  // terminate is posted to the loop rather than called directly, so it runs on the loop's thread
  // after whatever was posted before it. Tests that open and close a MainLoop in a bare scope
  // count on that earlier work having run; join then waits for run to return.
  ~MainLoop() {
    d.shell().post_main([&] { d.shell().terminate(); });
    t.join();
  }
  // d is declared before t, so the reference is bound before the thread starts.
  SimDesktop& d;
  std::thread t;
};

// A toggling item has no mark value at all until pressed: the attribute fails with no_value rather
// than reading empty. One press shows ✓ and the next removes it. A plain item is journalled the
// same way but never gains a mark.
TEST(SimMenuBar, PressJournalsThePathAndCheckItemsFlipTheirMark) {
  auto d = machine();
  Element link = menu_item(*d, pt, {"Options", "Link Track and Edit Selection"});
  ASSERT_TRUE(link);
  EXPECT_EQ(d->accessibility().attribute(link, "AXMenuItemMarkChar").error(), AxError::no_value);
  ASSERT_TRUE(d->accessibility().perform(link, "AXPress"));
  EXPECT_TRUE(journal_has(*d, "menu.press com.avid.ProTools Options>Link Track and Edit Selection"));
  EXPECT_EQ(text(*d, link, "AXMenuItemMarkChar"), "✓");
  ASSERT_TRUE(d->accessibility().perform(link, "AXPress"));
  EXPECT_EQ(d->accessibility().attribute(link, "AXMenuItemMarkChar").error(), AxError::no_value);

  Element save = menu_item(*d, pt, {"File", "Save Session"});
  ASSERT_TRUE(d->accessibility().perform(save, "AXPress"));
  EXPECT_TRUE(journal_has(*d, "menu.press com.avid.ProTools File>Save Session"));
  EXPECT_EQ(d->accessibility().attribute(save, "AXMenuItemMarkChar").error(), AxError::no_value);
}

// Each path is matched by exact titles from the menu bar down. A missing level makes menu_item
// return a null element.
TEST(SimMenuBar, IsBuiltFromTheVocabularyTables) {
  auto d = machine();
  for (auto path : std::vector<std::vector<std::string>>{{"File", "Open", "Session..."},
                                                         {"View", "Mix Window Views", "Mic Preamps"},
                                                         {"Window", "Configurations", "Window Configuration List"},
                                                         {"Clip", "Edit Lock/Unlock"},
                                                         {"Event", "Time Operations", "Time Operations Window"}}) {
    EXPECT_TRUE(menu_item(*d, pt, path)) << path.back();
  }
  // Exact titles: "..." is not "…".
  EXPECT_FALSE(menu_item(*d, pt, {"File", "Open", "Session…"}));
  // An AudioSuite plug-in opens its window.
  ASSERT_TRUE(d->accessibility().perform(menu_item(*d, pt, {"AudioSuite", "Reverb", "D-Verb"}), "AXPress"));
  // The plug-in's window is expected first in AXWindows, the place a newly opened window takes.
  auto windows = children(*d, app_element(*d, pt), "AXWindows");
  ASSERT_FALSE(windows.empty());
  EXPECT_EQ(text(*d, windows.front(), "AXTitle"), "Audio Suite: D-Verb");
}

// The default fixture with the built-in menu bar written out in full, as a fixture may give one.
std::string fixture_with_written_out_menu_bar() {
  // items is a std::function rather than auto so it can call itself for submenus through its
  // by-reference capture. Optional keys are written only when they differ from the default:
  // toggles when true, opens when non-empty, and items only for submenus.
  std::function<nlohmann::json(const std::vector<MenuItemBlueprint>&)> items =
      [&](const std::vector<MenuItemBlueprint>& list) {
        auto out = nlohmann::json::array();
        for (const auto& i : list) {
          nlohmann::json item = {{"title", i.title}};
          if (i.toggles) item["toggles"] = true;
          if (!i.opens.empty()) item["opens"] = i.opens;
          if (i.submenu) item["items"] = items(i.items);
          out.push_back(item);
        }
        return out;
      };
  // The default fixture names the built-in bar by the exact text "menu_bar": "protools". If that
  // text were missing, find would return npos and replace would throw std::out_of_range, so the
  // test fails loudly.
  std::string text(default_fixture());
  const std::string built_in = R"("menu_bar": "protools")";
  text.replace(text.find(built_in), built_in.size(), "\"menu_bar\": " + items(protools_menu_bar()).dump());
  return text;
}

// Every element of the application, depth first: its id, role, title, mark and children.
std::vector<std::string> tree(SimDesktop& d, Element e) {
  std::vector<std::string> out;
  // walk is a std::function so it can recurse. It reads each element's children twice: once for
  // the count and once to descend.
  std::function<void(Element)> walk = [&](Element at) {
    out.push_back(fmt::format("{} {} {} {} {}", at.id, text(d, at, "AXRole"), text(d, at, "AXTitle"),
                              text(d, at, "AXMenuItemMarkChar"), children(d, at).size()));
    for (Element c : children(d, at)) walk(c);
  };
  walk(e);
  return out;
}

// The built-in menu bar's elements are made when first looked up, yet every element has the id
// it has when the same menus are made at launch, whatever is read first.
TEST(SimMenuBar, TheBuiltInBarHasTheIdsOfOneMadeAtLaunch) {
  // The eager machine loads the menu bar written out in full, so its elements exist from launch,
  // and its tree is the reference every lazily built bar must match. More than 700 lines shows the
  // whole bar was walked.
  auto eager = machine(fixture_with_written_out_menu_bar());
  const std::vector<std::string> want = tree(*eager, app_element(*eager, pt));
  ASSERT_GT(want.size(), 700u);
  auto bar = eager->accessibility().attribute(app_element(*eager, pt), "AXMenuBar");
  ASSERT_TRUE(bar && bar->element());
  // This id is 100 past the bar's, which in the eager machine lies inside the bar. Its role is
  // recorded so a lazy machine can be asked for that bare id before anything else.
  const Element inside{bar->element()->id + 100};
  const std::string inside_role = text(*eager, inside, "AXRole");

  enum class First { window, bar, element_inside_the_bar, quit_and_relaunch };
  // Each variant uses a fresh default machine and touches something different first: a window, the
  // bar itself, an element inside the bar by bare id, or a quit and relaunch. Whichever comes
  // first, the final tree must equal the eager one. SCOPED_TRACE labels each failure with the
  // variant's number.
  for (First first : {First::window, First::bar, First::element_inside_the_bar, First::quit_and_relaunch}) {
    SCOPED_TRACE(static_cast<int>(first));
    auto d = machine();
    const Element app = app_element(*d, pt);
    switch (first) {
      case First::window: EXPECT_EQ(text(*d, children(*d, app, "AXWindows").front(), "AXRole"), "AXWindow"); break;
      case First::bar:
        EXPECT_EQ(d->accessibility().attribute(app, "AXMenuBar")->element()->id, bar->element()->id);
        break;
      case First::element_inside_the_bar: EXPECT_EQ(text(*d, inside, "AXRole"), inside_role); break;
      // Both machines quit and relaunch in the same order so their ids stay in step. The
      // comparison is then against the eager machine's new tree, and continue skips the comparison
      // with want, which was taken from the first run.
      case First::quit_and_relaunch: {
        ASSERT_TRUE(d->person().quit(pt));
        ASSERT_TRUE(eager->person().quit(pt));
        ASSERT_TRUE(d->person().launch(pt));
        ASSERT_TRUE(eager->person().launch(pt));
        // The ids kept for the first run's menus are gone with it.
        EXPECT_EQ(d->accessibility().attribute(inside, "AXRole").error(), AxError::invalid_element);
        EXPECT_EQ(tree(*d, app_element(*d, pt)), tree(*eager, app_element(*eager, pt)));
        continue;
      }
    }
    EXPECT_EQ(tree(*d, app), want);
  }
}

// In this one-item fixture, a disabled item reports AXEnabled false and refuses the press with
// cannot_complete. It also leaves no journal line.
TEST(SimMenuBar, DisabledItemIsNotPressed) {
  auto d = machine(R"({"apps": [{"bundle_id": "x.app", "running": true,
    "menu_bar": [{"title": "File", "items": [{"title": "Bounce", "enabled": false}]}]}]})");
  Element bounce = menu_item(*d, "x.app", {"File", "Bounce"});
  ASSERT_TRUE(bounce);
  EXPECT_EQ(*d->accessibility().attribute(bounce, "AXEnabled")->boolean(), false);
  EXPECT_EQ(d->accessibility().perform(bounce, "AXPress").error(), AxError::cannot_complete);
  EXPECT_FALSE(journal_has(*d, "menu.press x.app File>Bounce"));
}

// Three popup buttons, one per opening mode: late opens 300 ms after AXShowMenu, clicky only on a
// click, dead never. Reading frames as x, y, width, height, the clicks the tests make at (35, 20),
// (125, 20) and (225, 20) land on late, clicky and dead. Marker is a window template used to order
// timed changes.
constexpr const char* popup_fixture = R"({"apps": [{"bundle_id": "x.app", "running": true, "frontmost": true,
  "windows": [{"role": "AXWindow", "title": "Main", "frame": [0, 0, 1000, 800], "children": [
    {"role": "AXButton", "id": "late", "popup": "late", "frame": [10, 10, 50, 20]},
    {"role": "AXButton", "id": "clicky", "popup": "clicky", "frame": [100, 10, 50, 20]},
    {"role": "AXButton", "id": "dead", "popup": "dead", "frame": [200, 10, 50, 20]}]}],
  "popups": {
    "late": {"open": "delay", "delay_ms": 300, "items": "track_list"},
    "clicky": {"open": "click", "items": ["One", {"title": "Two", "toggles": true}]},
    "dead": {"open": "never", "items": ["One"]}},
  "templates": {"Marker": {"role": "AXWindow", "title": "Marker"}}}],
  "frontmost": "x.app"})";

// The machine runs on real time here, so eventually polls until the 300 ms delay has passed. The
// check made right after AXShowMenu must find no popup.
TEST(SimPopup, ShowMenuOpensAfterTheDelayAndAPressJournalsAndCloses) {
  auto d = machine(popup_fixture);
  Element app = app_element(*d, "x.app");
  Element trigger = by_id(*d, app, "late");
  auto actions = d->accessibility().action_names(trigger);
  ASSERT_TRUE(actions);
  EXPECT_NE(std::find(actions->begin(), actions->end(), "AXShowMenu"), actions->end());
  ASSERT_TRUE(d->accessibility().perform(trigger, "AXShowMenu"));
  EXPECT_FALSE(open_popup(*d, app)) << "opened before its delay";
  ASSERT_TRUE(eventually([&] { return bool(open_popup(*d, app)); }));
  Element popup = open_popup(*d, app);
  Element show_only = item_titled(*d, popup, "Show Only");
  // Pressing an item that has a submenu opens that submenu as the item's one window child, without
  // a journal line. Only the leaf press journals the full path with the trigger's id, closes the
  // popup and invalidates its handle.
  ASSERT_TRUE(d->accessibility().perform(show_only, "AXPress"));
  auto sub = children(*d, show_only);
  ASSERT_EQ(sub.size(), 1u);
  EXPECT_EQ(text(*d, sub[0], "AXRole"), "AXWindow");
  Element audio = item_titled(*d, sub[0], "Audio Tracks");
  ASSERT_TRUE(d->accessibility().perform(audio, "AXPress"));
  EXPECT_TRUE(journal_has(*d, "popup.press x.app late Show Only>Audio Tracks"));
  EXPECT_FALSE(open_popup(*d, app));
  EXPECT_EQ(d->accessibility().attribute(popup, "AXRole").error(), AxError::invalid_element);
}

// clicky opens only on a click and dead never opens. AXShowMenu still succeeds on both, without
// opening anything.
TEST(SimPopup, ClickModeOpensOnlyOnAClickAndNeverModeNotAtAll) {
  auto d = machine(popup_fixture);
  Element app = app_element(*d, "x.app");
  ASSERT_TRUE(d->accessibility().perform(by_id(*d, app, "clicky"), "AXShowMenu"));
  ASSERT_TRUE(d->accessibility().perform(by_id(*d, app, "dead"), "AXShowMenu"));
  // The late popup opening shows that whatever the machine had due before it has happened.
  ASSERT_TRUE(d->accessibility().perform(by_id(*d, app, "late"), "AXShowMenu"));
  ASSERT_TRUE(eventually([&] { return journal_has(*d, "popup.open x.app late"); }));
  EXPECT_FALSE(journal_has(*d, "popup.open x.app clicky"));
  EXPECT_FALSE(journal_has(*d, "popup.open x.app dead"));
  ASSERT_TRUE(d->accessibility().perform(open_popup(*d, app), "AXCancel"));
  EXPECT_FALSE(open_popup(*d, app));
  // A click inside dead's frame opens nothing. A raw mouse down and up on clicky, posted through
  // the input port, opens its popup just as a person's click does, and the post itself is
  // journalled.
  d->person().click({225, 20});
  EXPECT_FALSE(open_popup(*d, app));
  d->input().post_mouse(platform::EventType::left_mouse_down, {125, 20}, 0);
  d->input().post_mouse(platform::EventType::left_mouse_up, {125, 20}, 0);
  Element popup = open_popup(*d, app);
  ASSERT_TRUE(popup);
  EXPECT_TRUE(journal_has(*d, "mouse.post left_down x=125 y=20 flags=0x0"));
  // A toggling item keeps its mark for the next opening.
  ASSERT_TRUE(d->accessibility().perform(item_titled(*d, popup, "Two"), "AXPress"));
  d->person().click({125, 20});
  // The mark is read from a fresh opening of the popup, made by another click on clicky.
  EXPECT_EQ(text(*d, item_titled(*d, open_popup(*d, app), "Two"), "AXMenuItemMarkChar"), "✓");
  // Cancel and Escape close a popup.
  ASSERT_TRUE(d->accessibility().perform(open_popup(*d, app), "AXCancel"));
  EXPECT_FALSE(open_popup(*d, app));
  d->person().click({125, 20});
  // The key goes to the application's pid, which is looked up through the workspace.
  d->input().post_key_to_pid(d->workspace().running("x.app").front().pid, 53, true, 0);
  EXPECT_FALSE(open_popup(*d, app));
}

// A click on late while its AXShowMenu is still pending opens the popup at once. The pending show
// must then count as answered, not open a second popup 300 ms later.
TEST(SimPopup, AClickBeforeTheDelayAnswersThePendingShowMenu) {
  auto d = machine(popup_fixture);
  Element app = app_element(*d, "x.app");
  ASSERT_TRUE(d->accessibility().perform(by_id(*d, app, "late"), "AXShowMenu"));
  d->person().click({35, 20});
  Element popup = open_popup(*d, app);
  ASSERT_TRUE(popup);
  ASSERT_TRUE(d->accessibility().perform(item_titled(*d, popup, "Show All Tracks"), "AXPress"));
  // A window due as late after the press as the popup was after the show: changes due at the
  // same time happen in the order given, so once it is open the delayed show has had its turn.
  constexpr std::int64_t popup_delay_ms = 300;
  // popup_delay_ms must equal late's delay_ms in the fixture for the ordering argument above to
  // hold.
  ASSERT_TRUE(d->person().open_window_later("x.app", "Marker", popup_delay_ms));
  ASSERT_TRUE(eventually([&] { return journal_has(*d, "window.open x.app Marker"); }));
  EXPECT_FALSE(open_popup(*d, app)) << "the delayed show opened a second popup";
}

// The default machine's track name buttons share the id "name", so the value picks one of them.
// The journal names such a trigger by id and value, as name(FX 1).
TEST(SimPopup, TrackNameTriggersAreFoundByValue) {
  auto d = machine();
  Element app = app_element(*d, pt);
  Element fx = by_id(*d, app, "name", "FX 1");
  ASSERT_TRUE(fx);
  ASSERT_TRUE(d->accessibility().perform(fx, "AXShowMenu"));
  ASSERT_TRUE(eventually([&] { return bool(open_popup(*d, app)); }));
  ASSERT_TRUE(d->accessibility().perform(item_titled(*d, open_popup(*d, app), "Hide"), "AXPress"));
  EXPECT_TRUE(journal_has(*d, "popup.press com.avid.ProTools name(FX 1) Hide"));
}

TEST(SimPopup, ClosedPopupsAndWindowsLeaveTheMachineAndTheirHandlesReadInvalid) {
  auto d = machine(popup_fixture);
  Element app = app_element(*d, "x.app");
  // Reads the machine's node table under its mutex, since the machine is also touched from other
  // threads. The table's size is the number of elements the machine holds.
  auto elements = [&] {
    std::lock_guard lock(d->machine().mutex);
    return d->machine().nodes.size();
  };
  const std::size_t before = elements();
  const std::size_t app_children = children(*d, app).size();
  std::vector<Element> gone;
  // Each of the twenty rounds opens and cancels a clicky popup, then opens and closes a window.
  // Anything left behind in a round would grow the node count twenty times over.
  for (int i = 0; i < 20; ++i) {
    d->person().click({125, 20});
    Element popup = open_popup(*d, app);
    ASSERT_TRUE(popup);
    gone.insert(gone.end(), {popup, item_titled(*d, popup, "One")});
    ASSERT_TRUE(d->accessibility().perform(popup, "AXCancel"));
    ASSERT_TRUE(d->person().open_window("x.app", "Other"));
    auto windows = children(*d, app, "AXWindows");
    ASSERT_EQ(windows.size(), 2u);
    // The newly opened window is taken from the front of AXWindows, as in the other window tests.
    gone.push_back(windows.front());
    ASSERT_TRUE(d->person().close_window("x.app", "Other"));
  }
  // Counts and child lists return to their starting values and every recorded handle reads
  // invalid_element. So closing removes elements from the machine rather than hiding them.
  EXPECT_EQ(elements(), before);
  EXPECT_EQ(children(*d, app).size(), app_children);
  EXPECT_EQ(children(*d, app, "AXWindows").size(), 1u);
  for (Element e : gone) EXPECT_EQ(d->accessibility().attribute(e, "AXRole").error(), AxError::invalid_element);
}

// The default machine's application runs with pid 501. Quitting invalidates both its menu items
// and its application element, empties its running list and makes com.apple.finder frontmost.
TEST(SimApps, QuitInvalidatesElementsAndARelaunchBuildsNewOnes) {
  auto d = machine();
  auto old_pid = d->workspace().running(pt).front().pid;
  EXPECT_EQ(old_pid, 501);
  Element save = menu_item(*d, pt, {"File", "Save Session"});
  ASSERT_TRUE(d->person().quit(pt));
  EXPECT_EQ(d->accessibility().attribute(save, "AXRole").error(), AxError::invalid_element);
  EXPECT_EQ(d->accessibility().attribute(d->accessibility().application(old_pid), "AXRole").error(),
            AxError::invalid_element);
  EXPECT_TRUE(d->workspace().running(pt).empty());
  EXPECT_EQ(d->workspace().frontmost()->bundle_id, "com.apple.finder");
  // A relaunch gets a new pid and builds new elements, so the same path yields a handle different
  // from the old one.
  auto pid = d->person().launch(pt);
  ASSERT_TRUE(pid);
  EXPECT_NE(*pid, old_pid);
  Element again = menu_item(*d, pt, {"File", "Save Session"});
  EXPECT_NE(again, save);
  EXPECT_EQ(text(*d, again, "AXRole"), "AXMenuItem");
  EXPECT_EQ(d->workspace().frontmost()->bundle_id, pt);
  EXPECT_TRUE(journal_has(*d, "app.quit com.avid.ProTools pid=501"));
}

// Where two versions of an application are listed, only one of the pair is installed. An empty
// identifier finds no location and no running process, and activating pid -1 fails.
TEST(SimApps, InstalledApplicationsIncludeOneOfEachTwoVersionPair) {
  auto d = machine();
  EXPECT_TRUE(d->workspace().application_location("com.izotope.RX11"));
  EXPECT_FALSE(d->workspace().application_location("com.izotope.RX10"));
  EXPECT_TRUE(d->workspace().application_location("com.Steinberg.SpectraLayers12"));
  EXPECT_FALSE(d->workspace().application_location("com.Steinberg.SpectraLayers13"));
  EXPECT_TRUE(d->workspace().application_location("com.soundminer.v7"));
  EXPECT_FALSE(d->workspace().application_location(""));
  EXPECT_TRUE(d->workspace().running("").empty());
  EXPECT_FALSE(d->workspace().activate(-1, true));
  // open_application on the location found starts one instance and brings it to the front.
  auto loc = d->workspace().application_location("com.cockos.reaper");
  d->workspace().open_application(*loc);
  ASSERT_EQ(d->workspace().running("com.cockos.reaper").size(), 1u);
  EXPECT_EQ(d->workspace().frontmost()->bundle_id, "com.cockos.reaper");
}

// Opening the no_audio template gives a dialog that becomes the focused window. Pressing its first
// button journals the press and closes the dialog, invalidating its handle.
TEST(SimApps, WindowsDialogsButtonsAndCheckBoxesBehaveByRole) {
  auto d = machine();
  Element app = app_element(*d, pt);
  ASSERT_TRUE(d->person().open_window(pt, "no_audio"));
  auto windows = children(*d, app, "AXWindows");
  ASSERT_GE(windows.size(), 2u);
  Element dialog = windows.front();
  EXPECT_EQ(text(*d, dialog, "AXSubrole"), "AXDialog");
  EXPECT_EQ(*d->accessibility().attribute(app, "AXFocusedWindow")->element(), dialog);
  EXPECT_EQ(text(*d, by_id(*d, dialog, "main"), "AXValue"), "No audio was selected.");
  ASSERT_TRUE(d->accessibility().perform(by_id(*d, dialog, "btn0"), "AXPress"));
  EXPECT_TRUE(journal_has(*d, "button.press com.avid.ProTools >OK"));
  EXPECT_EQ(d->accessibility().attribute(dialog, "AXRole").error(), AxError::invalid_element);

  // The menu item opens the copy window first in AXWindows. Its check box starts at 0, and a press
  // flips it to 1 and journals the new value.
  ASSERT_TRUE(d->accessibility().perform(menu_item(*d, pt, {"File", "Save Session Copy In..."}), "AXPress"));
  Element copy = children(*d, app, "AXWindows").front();
  EXPECT_EQ(text(*d, copy, "AXTitle"), "Save Copy In...");
  Element box{};
  for (auto c : children(*d, copy)) {
    if (text(*d, c, "AXTitle") == "Main Playlist Only") box = c;
  }
  EXPECT_EQ(d->accessibility().attribute(box, "AXValue")->integer(), 0);
  ASSERT_TRUE(d->accessibility().perform(box, "AXPress"));
  EXPECT_EQ(d->accessibility().attribute(box, "AXValue")->integer(), 1);
  EXPECT_TRUE(journal_has(*d, "checkbox.press com.avid.ProTools Save Copy In...>Main Playlist Only value=1"));
  // The close button is read as an element attribute of the window and pressed like any other
  // button.
  Element close = *d->accessibility().attribute(copy, "AXCloseButton")->element();
  ASSERT_TRUE(d->accessibility().perform(close, "AXPress"));
  EXPECT_TRUE(journal_has(*d, "window.close com.avid.ProTools Save Copy In..."));
  // Raise makes a window the focused one.
  Element edit = children(*d, app, "AXWindows").front();
  ASSERT_TRUE(d->person().open_window(pt, "Mix: Feature Reel 3"));
  ASSERT_TRUE(d->accessibility().perform(edit, "AXRaise"));
  EXPECT_EQ(*d->accessibility().attribute(app, "AXFocusedWindow")->element(), edit);
}

// Observer callbacks run on the main loop thread, so seen is written only there and needs no lock.
// It is read only after the loop has stopped.
TEST(SimObservers, NoticesReachAttachedObserversOnTheMainLoop) {
  auto d = machine();
  auto pid = d->workspace().running(pt).front().pid;
  std::vector<std::pair<std::string, std::string>> seen;  // main loop only
  auto obs = d->accessibility().create_observer(pid, [&](platform::Observer, Element e, std::string_view name) {
    EXPECT_TRUE(d->shell().on_main_thread());
    seen.emplace_back(std::string(name), text(*d, e, "AXSubrole"));
  });
  ASSERT_TRUE(obs);
  ASSERT_TRUE(d->accessibility().add_notification(*obs, d->accessibility().application(pid), "AXWindowCreated"));
  ASSERT_TRUE(d->accessibility().add_notification(*obs, d->accessibility().application(pid), "AXFocusedWindowChanged"));
  // Notifications are registered before attach, but nothing is delivered until attach, so the
  // window opened here yields no notice. The window opened after attach yields exactly two
  // notices, the creation, with its dialog subrole, coming first.
  ASSERT_TRUE(d->person().open_window(pt, "extend_fade"));  // not attached yet: nothing is delivered
  d->accessibility().attach(*obs);
  ASSERT_TRUE(d->person().open_window(pt, "paste_mismatch"));
  { MainLoop loop(*d); }
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], (std::pair<std::string, std::string>{"AXWindowCreated", "AXDialog"}));
  EXPECT_EQ(seen[1].first, "AXFocusedWindowChanged");
}

// ax_refusals counts how many add_notification calls are refused. With 2, the first two fail with
// cannot_complete and the third registers. Repeating that same registration is then refused as
// already registered.
TEST(SimObservers, ARunningAppCanRefuseObserversForAWhile) {
  auto d = machine(R"({"apps": [{"bundle_id": "x.app", "running": true, "ax_refusals": 2}]})");
  auto pid = d->workspace().running("x.app").front().pid;
  auto obs = d->accessibility().create_observer(pid, [](platform::Observer, Element, std::string_view) {});
  Element app = d->accessibility().application(pid);
  EXPECT_EQ(d->accessibility().add_notification(*obs, app, "AXWindowCreated").error(), AxError::cannot_complete);
  EXPECT_EQ(d->accessibility().add_notification(*obs, app, "AXWindowCreated").error(), AxError::cannot_complete);
  EXPECT_TRUE(d->accessibility().add_notification(*obs, app, "AXWindowCreated"));
  EXPECT_EQ(d->accessibility().add_notification(*obs, app, "AXWindowCreated").error(),
            AxError::notification_already_registered);
}

// Each post is journalled with its pid or session, key code, flags in hex and direction.
TEST(SimInput, KeyPostsAreJournalled) {
  auto d = machine();
  d->input().post_key_to_pid(501, 27, true, 0x1c0000);
  d->input().post_key_to_pid(501, 27, false, 0x1c0000);
  d->input().post_key_to_session(0, true, 0x20000);
  EXPECT_TRUE(journal_has(*d, "key.post pid=501 code=27 flags=0x1c0000 down"));
  EXPECT_TRUE(journal_has(*d, "key.post pid=501 code=27 flags=0x1c0000 up"));
  EXPECT_TRUE(journal_has(*d, "key.post session code=0 flags=0x20000 down"));
}

// calls is atomic because the tap callback runs on the loop thread while the test thread reads the
// count. The tap swallows only a key down of code 0 with the command flag; every other event
// passes.
TEST(SimInput, TapSeesUserKeysOnTheMainLoopAndCanSwallowThem) {
  auto d = machine();
  std::atomic<int> calls{0};
  auto tap = d->input().create_tap(0x1C00, [&](const platform::TapEvent& e) {
    ++calls;
    EXPECT_TRUE(d->shell().on_main_thread());
    bool ours = e.type == platform::EventType::key_down && e.key_code == 0 && (e.flags & platform::flag_command);
    return ours ? platform::TapVerdict::swallow : platform::TapVerdict::pass;
  });
  ASSERT_TRUE(tap);
  EXPECT_TRUE(journal_has(*d, "tap.create mask=0x1c00"));
  MainLoop loop(*d);
  // Before add_tap_to_run_loop, the tap exists but is not consulted, so the press reports untapped
  // and calls stays at 0.
  auto before = d->person().press_key(0, platform::flag_command, 2000);
  EXPECT_EQ(before.down, "untapped") << "a tap outside the run loop sees nothing";
  ASSERT_TRUE(d->input().add_tap_to_run_loop(*tap));
  // Only this press reaches the tap, and it does so twice: down is swallowed and up passes. After
  // enable_tap(false) the next press is untapped again, which is why calls ends at 2.
  auto r = d->person().press_key(0, platform::flag_command, 2000);
  ASSERT_TRUE(r.delivered);
  EXPECT_EQ(r.down, "swallow");
  EXPECT_EQ(r.up, "pass");
  EXPECT_TRUE(journal_has(*d, "tap key.down code=0 flags=0x100000 swallow"));
  d->input().enable_tap(*tap, false);
  EXPECT_EQ(d->person().press_key(0, platform::flag_command, 2000).down, "untapped");
  EXPECT_EQ(calls.load(), 2);
}

// With accessibility off in the fixture, the process is not trusted, creating a tap fails and
// attribute reads give api_disabled.
TEST(SimInput, NoPermissionMeansNoTapAndNoAccessibility) {
  auto d = machine(R"({"accessibility": false, "apps": [{"bundle_id": "x.app", "running": true}]})");
  EXPECT_FALSE(d->accessibility().trusted());
  EXPECT_FALSE(d->input().create_tap(0x1C00, [](const platform::TapEvent&) { return platform::TapVerdict::pass; }));
  EXPECT_EQ(d->accessibility().attribute(app_element(*d, "x.app"), "AXRole").error(), AxError::api_disabled);
}

// The handler runs on the main loop, so fired is read only after the loop stops. Registering the
// same key and modifiers twice returns a nonzero status, while different modifiers on the same key
// succeed. Firing an id that was never registered returns false.
TEST(SimInput, HotKeysRegisterOnceAndFireOnTheMainLoop) {
  auto d = machine();
  std::vector<std::uint32_t> fired;
  d->input().install_hotkey_handler([&](platform::HotkeyId id) {
    fired.push_back(id.id);
    EXPECT_EQ(id.signature, platform::four_cc("zmbl"));
    return 0;
  });
  EXPECT_EQ(d->input().register_hotkey(36, 0x1900, {platform::four_cc("zmbl"), 1}), 0);
  EXPECT_EQ(d->input().register_hotkey(36, 0xB00, {platform::four_cc("zmbl"), 2}), 0);
  EXPECT_NE(d->input().register_hotkey(36, 0x1900, {platform::four_cc("zmbl"), 3}), 0);
  EXPECT_TRUE(journal_has(*d, "hotkey.register id=1 key=36 mods=0x1900"));
  EXPECT_FALSE(d->person().fire_hotkey(7));
  // The handler runs only once the MainLoop in the next scope runs, so fired then holds just id 2.
  ASSERT_TRUE(d->person().fire_hotkey(2));
  { MainLoop loop(*d); }
  EXPECT_EQ(fired, std::vector<std::uint32_t>{2});
}

// Input arrives on a simulation thread, not the test's, so got and receiver are guarded by m and
// the test waits with eventually for all three words. Each word is paired with the reference
// passed to connect, 10 here.
TEST(SimMidi, ListsArriveInOrderOnTheSimulationsOwnThread) {
  auto d = machine();
  ASSERT_EQ(d->midi().source_count(), 2u);
  EXPECT_EQ(d->midi().name(d->midi().source(0)), "Pad");
  std::mutex m;
  std::vector<std::pair<std::uint64_t, std::uint32_t>> got;
  std::thread::id receiver;
  auto client = d->midi().create_client("zimbrel");
  auto port = d->midi().create_input_port(*client, "Input",
                                          [&](const std::vector<platform::MidiPacket>& packets, std::uint64_t ref) {
                                            std::lock_guard lock(m);
                                            receiver = std::this_thread::get_id();
                                            for (auto& p : packets) {
                                              for (auto w : p.words) got.emplace_back(ref, w);
                                            }
                                          });
  // Only source 0 is connected, so only words sent to Pad reach the port, in the order sent across
  // both sends. A send to an unknown source name returns false.
  ASSERT_TRUE(d->midi().connect(*port, d->midi().source(0), 10));
  ASSERT_TRUE(d->person().send_midi("Pad", {0x20903c64, 0x20803c00}));
  ASSERT_TRUE(d->person().send_midi("1", {0x20b00107}));  // "Keys" is not connected: nobody hears it
  ASSERT_TRUE(d->person().send_midi("Pad", {0x20b00107}));
  EXPECT_FALSE(d->person().send_midi("Nope", {1}));
  ASSERT_TRUE(eventually([&] {
    std::lock_guard lock(m);
    return got.size() == 3;
  }));
  std::lock_guard lock(m);
  EXPECT_EQ(got, (std::vector<std::pair<std::uint64_t, std::uint32_t>>{
                     {10, 0x20903c64}, {10, 0x20803c00}, {10, 0x20b00107}}));
  EXPECT_NE(receiver, std::this_thread::get_id());
  EXPECT_TRUE(journal_has(*d, "midi.send Pad 0x20903c64 0x20803c00"));
}

// The eject script returns no error, unmounts the volume and journals both the eject and the
// script itself. A second machine whose fixture has an applescript_errors entry makes the script
// below return that entry's text. The journal writes the script's newlines as \n.
TEST(SimWorkspace, VolumesEjectThroughFinderAndScriptsCanFail) {
  auto d = machine();
  auto vols = d->workspace().mounted_volumes(true);
  ASSERT_EQ(vols.size(), 3u);
  EXPECT_EQ(d->workspace().mounted_volumes(false).size(), 4u);
  EXPECT_FALSE(d->workspace().run_applescript("tell application \"Finder\" to eject {disk \"SFX Library\"}"));
  EXPECT_EQ(d->workspace().mounted_volumes(true).size(), 2u);
  EXPECT_TRUE(journal_has(*d, "volume.eject SFX Library"));
  EXPECT_TRUE(journal_has(*d, "applescript tell application \"Finder\" to eject {disk \"SFX Library\"}"));
  auto e = machine(R"({"applescript_errors": {"SNDM": "Soundminer got an error: not running"}})");
  EXPECT_EQ(e->workspace().run_applescript("tell application \"Soundminer\"\n  SNDM\nend"),
            "Soundminer got an error: not running");
  EXPECT_TRUE(journal_has(*e, "applescript tell application \"Soundminer\"\\n  SNDM\\nend"));
  // System log lines and opened URLs are journalled with their own prefixes, and open returns 0
  // here. Secrets are looked up by number, and number 3 has none.
  d->workspace().system_log("MIDI: Connected to 2 source(s)");
  EXPECT_TRUE(journal_has(*d, "nslog MIDI: Connected to 2 source(s)"));
  EXPECT_EQ(*d->workspace().open("https://example.invalid/docs"), 0);
  EXPECT_TRUE(journal_has(*d, "open https://example.invalid/docs"));
  EXPECT_EQ(d->secrets().secret(1), "Tr4ck!");
  EXPECT_FALSE(d->secrets().secret(3));
}

// Entries are aggregate-initialized in field order. A pick matches an entry by title or by tag. A
// disabled entry is refused with the reason "disabled", and an unknown name fails.
TEST(SimStatusMenu, PicksReachTheHandlerAndQuitEndsTheLoop) {
  auto d = machine();
  using platform::MenuAction;
  std::vector<platform::MenuEntry> entries(4);
  entries[0].title = "zimbrel v0.1.0";
  entries[1].separator = true;
  entries[2] = {"Enable Hotkeys", false, 7, MenuAction::target, platform::CheckState::on, "", 0x100000, false};
  entries[3] = {"Quit", false, 0, MenuAction::terminate, platform::CheckState::off, "q", 0x100000, false};
  std::vector<std::size_t> picked;
  d->shell().set_status_menu(entries, [&](std::size_t i) { picked.push_back(i); });
  EXPECT_EQ(d->person().pick("zimbrel v0.1.0").error(), "disabled");
  EXPECT_FALSE(d->person().pick("Nothing"));
  // Picking by the tag "7" reaches the handler with entry index 2. The Quit entry's terminate
  // action ends the loop instead of calling the handler, so picked holds only 2 and run returns by
  // itself.
  ASSERT_TRUE(d->person().pick("7"));
  ASSERT_TRUE(d->person().pick("Quit"));
  std::thread loop([&] { d->shell().run(); });  // returns on the Quit pick
  loop.join();
  EXPECT_EQ(picked, std::vector<std::size_t>{2});
  EXPECT_TRUE(journal_has(*d, "status.pick tag=7 Enable Hotkeys"));
  EXPECT_TRUE(journal_has(*d, "shell.terminate"));
  EXPECT_NE(d->person().status_menu_text().find("2 tag=7 state=on enabled=1 alternate=0"), std::string::npos);
}

// A field the machine reads is checked before anything is loaded, even in an application that
// is not running (whose elements are built only when it launches).
// The daemon loads the built-in machine without the shape check: it is checked here instead.
TEST(SimFixture, TheBuiltInMachinePassesTheShapeCheck) {
  // nlohmann's parse is called with exceptions on and comments ignored, so the default fixture may
  // carry comments. fixture_fault returns nullopt when every field has the expected shape.
  EXPECT_EQ(fixture_fault(nlohmann::json::parse(default_fixture(), nullptr, true, true)), std::nullopt);
}

// Each case splices one mistyped field into an otherwise minimal fixture, and a fresh SimDesktop
// loads it. Loading must fail with a message naming the field's full JSON path and the type found
// there. This holds wherever the field sits: in a window, a template child, a popup item or a
// nested menu item.
TEST(SimFixture, EveryFieldTheMachineReadsIsCheckedBeforeTheLoad) {
  struct Case {
    std::string app;  // the members of the one application, after its bundle identifier
    std::string says;
  };
  const Case cases[] = {
      {R"("windows": [{"value_later": {"after_ms": "soon", "value": "x"}}])",
       "apps[0].windows[0].value_later.after_ms must be a whole number, not string"},
      {R"("templates": {"t": {"children": [{"value_later": 3}]}})",
       "apps[0].templates.t.children[0].value_later must be an object, not number"},
      {R"("popups": {"p": {"items": [{"title": "a", "submenu": false}]}})",
       "apps[0].popups.p.items[0].submenu must be a string, not boolean"},
      {R"("menu_bar": [{"title": "File", "items": [{"items": [{"opens": 1}]}]}])",
       "apps[0].menu_bar[0].items[0].items[0].opens must be a string, not number"},
  };
  for (const auto& c : cases) {
    SimDesktop d;
    const std::string fixture = R"({"apps": [{"bundle_id": "x.app", )" + c.app + "}]}";
    auto loaded = d.load(fixture);
    ASSERT_FALSE(loaded) << fixture;
    EXPECT_EQ(loaded.error(), c.says) << fixture;
  }
}

// The second argument to machine turns on the virtual clock. A 60 s sleep and a 5 s delayed post
// both finish while less than 3 s of real time passes. The popup check then sleeps 301 ms, one
// past late's 300 ms delay.
TEST(SimClock, VirtualTimeRunsDelaysWithoutWaiting) {
  auto d = machine(default_fixture(), true);
  auto real0 = std::chrono::steady_clock::now();
  auto t0 = d->clock().now_ms();
  d->clock().sleep_ms(60'000);
  EXPECT_GE(d->clock().now_ms() - t0, 60'000);
  bool ran = false;
  d->shell().post_main_after(5'000, [&] {
    ran = true;
    d->shell().terminate();
  });
  d->shell().run();
  EXPECT_TRUE(ran);
  EXPECT_LT(std::chrono::steady_clock::now() - real0, 3s);
  // A delayed popup is open by the time a virtual sleep past its delay returns.
  auto e = machine(popup_fixture, true);
  Element app = app_element(*e, "x.app");
  ASSERT_TRUE(e->accessibility().perform(by_id(*e, app, "late"), "AXShowMenu"));
  e->clock().sleep_ms(301);
  EXPECT_TRUE(open_popup(*e, app));
}

// A shell that ends while other threads sleep on the virtual clock: the sleeps that are waiting
// for its background task finish that wait before the shell is gone, and the sleeps after it
// no longer wait for anything of it.
TEST(SimClock, AShellEndsWhileOtherThreadsSleep) {
  // The background task blocks on the promise, and on the virtual clock each sleep waits for that
  // task. So after 50 ms of real time no sleep has finished.
  Machine m(Options{/*virtual_clock=*/true});
  auto shell = std::make_unique<SimShell>(m);
  std::promise<void> release;
  // share() gives a shared_future, which can be copied where a std::future cannot, so the lambda
  // holding it is copyable.
  shell->post_background([released = release.get_future().share()] { released.wait(); });
  std::atomic<bool> stop{false};
  std::atomic<int> sleeps{0};
  std::vector<std::thread> sleepers;
  for (int i = 0; i < 4; ++i)
    sleepers.emplace_back([&] {
      while (!stop) {
        m.clock().sleep_ms(1);
        ++sleeps;
      }
    });
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(sleeps.load(), 0);                 // each sleep waits for the background task
  // Destroying the shell on another thread also waits for the background task, and the release
  // lets both the shell's end and the sleepers go on. Afterwards, more than 100 further sleeps
  // within 10 s show the sleeps no longer wait on the ended shell.
  std::thread ending([&] { shell.reset(); });  // waits for the background task too
  std::this_thread::sleep_for(50ms);
  release.set_value();
  ending.join();
  const int before = sleeps.load();
  EXPECT_TRUE(test::eventually([&] { return sleeps.load() > before + 100; }, 10s));
  stop = true;
  for (auto& t : sleepers) t.join();
}

// The later request is refused with ERR lines for a non-numeric delay or an application that is
// not running. A good request answers OK and schedules the window from the template.
TEST(SimLater, AnApplicationOpensWindowsAndFillsInValuesWhenItsTimeComes) {
  auto d = machine(R"({"apps": [{"bundle_id": "x.app", "running": true, "templates": {"late": {"role": "AXWindow",
      "title": "Late", "children": [{"role": "AXStaticText", "id": "text", "value": "",
                                     "value_later": {"after_ms": 50, "value": "filled"}}]}}}]})",
                   true);
  EXPECT_EQ(handle_desktop_request(*d, "later soon x.app late"), "ERR bad delay\n");
  EXPECT_EQ(handle_desktop_request(*d, "later 300 y.app late"), "ERR not running\n");
  EXPECT_EQ(handle_desktop_request(*d, "later 300 x.app late"), "OK\n");
  // By the time a virtual sleep past the delay returns, the window is open; the value comes
  // 50 ms after it.
  d->clock().sleep_ms(300);
  EXPECT_TRUE(journal_has(*d, "window.open x.app Late"));
  Element app = app_element(*d, "x.app");
  // value_later counts from the window's opening, so 50 more ms of virtual time fills in the text.
  d->clock().sleep_ms(50);
  EXPECT_EQ(text(*d, by_id(*d, app, "text"), "AXValue"), "filled");
}

// quit_ms delays a requested quit: terminate returns at once, but the application keeps running
// until 100 ms of virtual time have passed.
TEST(SimLater, AnApplicationQuitsWhenItIsReady) {
  auto d = machine(R"({"apps": [{"bundle_id": "x.app", "running": true, "pid": 40, "quit_ms": 100}]})", true);
  auto runs = [&] { return !d->workspace().running("x.app").empty(); };
  // Asked to quit, it goes 100 ms later.
  ASSERT_TRUE(d->workspace().terminate(40));
  EXPECT_TRUE(runs());
  d->clock().sleep_ms(100);
  EXPECT_FALSE(runs());
  EXPECT_TRUE(journal_has(*d, "app.quit x.app pid=40"));
  // Told otherwise: never, then at once.
  EXPECT_EQ(handle_desktop_request(*d, "quitting x.app soon"), "ERR usage: quitting <bundle id> <ms|never>\n");
  EXPECT_EQ(handle_desktop_request(*d, "quitting y.app never"), "ERR no such application\n");
  EXPECT_EQ(handle_desktop_request(*d, "quitting x.app never"), "OK\n");
  auto pid = d->person().launch("x.app");
  ASSERT_TRUE(pid);
  ASSERT_TRUE(d->workspace().terminate(*pid));
  d->clock().sleep_ms(60'000);
  EXPECT_TRUE(runs());
  EXPECT_EQ(handle_desktop_request(*d, "quitting x.app 0"), "OK\n");
  ASSERT_TRUE(d->workspace().terminate(*pid));
  EXPECT_FALSE(runs());
}

// A property set on a view of another kind, or a read-only one, does not build.
template <class V, class P>
concept Settable = requires(platform::Toolkit& tk, V v, const P& p) { tk.set(v, p, {}); };
// These are checked at compile time through the concept. A set call the toolkit's types forbid
// becomes a false concept here instead of a build error.
static_assert(Settable<platform::SearchField, decltype(platform::prop::placeholder)>);
static_assert(Settable<platform::TableColumn, decltype(platform::prop::identifier)>);
static_assert(!Settable<platform::TableColumn, decltype(platform::prop::placeholder)>);
static_assert(!Settable<platform::WindowView, decltype(platform::prop::visible)>);

// The table source's closures capture rows by reference, so rows must outlive every reload and
// every ui_text call that reads it.
TEST(SimToolkit, TablesKeepWhatTheyShowAndUserEventsReachHandlers) {
  auto d = machine();
  using platform::UiEvent;
  using platform::ViewKind;
  namespace prop = platform::prop;
  auto window = d->toolkit().make<ViewKind::window>();
  d->toolkit().set(window, prop::title, "zimbrel Hotkeys");
  d->toolkit().set_frame(window, {0, 0, 800, 502});
  auto field = d->toolkit().make<ViewKind::search_field>();
  auto table = d->toolkit().make<ViewKind::table_view>();
  auto column = d->toolkit().make<ViewKind::table_column>();
  d->toolkit().set(column, prop::identifier, "key");
  d->toolkit().add_child(window, field);
  d->toolkit().add_child(window, table);
  d->toolkit().add_child(table, column);
  std::vector<std::string> rows{"b", "a"};
  d->toolkit().set_table_source(
      table, {[&] { return rows.size(); }, [&](std::string_view, std::size_t r) { return rows[r]; }});
  std::vector<std::string> events;
  // The field's handler records text changes as "changed" and commands by their selector. It
  // returns true only for insertNewline:, which marks Return as handled.
  d->toolkit().set_handler(field, [&](const UiEvent& e) {
    events.push_back(e.kind == UiEvent::Kind::command ? e.text : "changed");
    return e.kind == UiEvent::Kind::command && e.text == "insertNewline:";
  });
  d->toolkit().set_handler(table, [&](const UiEvent& e) {
    events.push_back(e.kind == UiEvent::Kind::sort_changed ? "sort" : "select " + std::to_string(e.row));
    return false;
  });
  d->toolkit().reload(table);
  d->toolkit().center(window);
  EXPECT_EQ(d->toolkit().frame(window), (platform::Rect{320, 199, 800, 502}));
  EXPECT_EQ(d->toolkit().content_bounds(window), (platform::Rect{0, 0, 800, 480}));
  d->toolkit().order_front(window, true);
  d->toolkit().make_first_responder(window, field);
  // Typing two characters gives two changes, Delete gives its command and then a change, and
  // Return gives only its command, leaving the text "a". All of these are delivered when the
  // MainLoop in the next scope runs.
  ASSERT_TRUE(d->person().ui_action("type", "ab"));
  ASSERT_TRUE(d->person().ui_action("key", "51"));  // Delete
  ASSERT_TRUE(d->person().ui_action("key", "36"));  // Return: handled by the controller
  // A click on the "key" column header sets one ascending sort descriptor for that column, and
  // selecting row 1 reports that row. ui_text then shows row 1 holding rows[1], which is "a".
  ASSERT_TRUE(d->person().ui_action("header", "key"));
  ASSERT_TRUE(d->person().ui_action("select", "1"));
  { MainLoop loop(*d); }
  EXPECT_EQ(events, (std::vector<std::string>{"changed", "changed", "deleteBackward:", "changed",
                                              "insertNewline:", "sort", "select 1"}));
  EXPECT_EQ(d->toolkit().get(field, prop::text), "a");
  EXPECT_EQ(d->toolkit().sort_descriptors(table), (std::vector<platform::SortDescriptor>{{"key", true}}));
  EXPECT_NE(d->person().ui_text().find("row 1: | a"), std::string::npos);
}

}  // namespace
}  // namespace zimbrel::sim::testing
