// Spotting into a DAW, choosing the DAW and the spotting folder, on a simulated Soundminer: the
// Apple events' scripts and the menu presses in the journal, in order.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protools/fake_service.hpp"
#include "soundminer/run.hpp"
#include "soundminer/soundminer_desktop.hpp"
#include "support/sim_desktop.hpp"
#include "support/stderr_capture.hpp"

namespace zimbrel::soundminer::soundminer {
namespace {

using macos::actions::App;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// The journal line for one Apple event to version 7, with its id and integer parameter.
std::string event(const char* id, int param) {
  return fmt::format("applescript tell application \"Soundminer v7\" to \u00abevent SNDM{}\u00bb {}", id, param);
}
std::string press(const char* path) { return std::string("menu.press com.soundminer.v7 ") + path; }

// Prefixes that keep the scripts, menu presses, app opens and button presses.
const std::vector<std::string_view> effects = {"applescript", "menu.press", "app.open", "button.press"};

// The defaults send refo 0, orig 0 and sprn 1, then press "Spot To DAW". A field set to {} sends
// no event of its own. A chosen DAW is pressed after the events and before the transfer. Launching
// a DAW opens it before any event, as in the RX case.
TEST(SoundminerSendToDaw, EventsAndMenuPresses) {
  struct Case {
    SendToDaw send;
    std::vector<std::string> expected;
  };
  // clang-format off
  const Case cases[] = {
      {{}, {event("refo", 0), event("orig", 0), event("sprn", 1), press("Transfer>Spot To DAW")}},
      {{.daw = App::Protools, .reference_original = {}, .original_sample_rate = {}, .spot_as_region = {}},
       {press("DAW>Pro Tools"), press("Transfer>Spot To DAW")}},
      {{.daw = App::None, .command = "Bring Into DAW", .reference_original = true, .original_sample_rate = {},
        .spot_as_region = false},
       {event("refo", 1), event("sprn", 0), press("DAW>    No DAW    "), press("Transfer>Bring Into DAW")}},
      {{.daw = App::Rx, .original_sample_rate = true, .launch = true},
       {"app.open /Applications/iZotope RX 11.app", event("refo", 0), event("orig", 1), event("sprn", 1),
        press("DAW>iZotope RX 11"), press("Transfer>Spot To DAW")}},
      // Launching without a DAW launches nothing and goes on.
      {{.reference_original = {}, .original_sample_rate = {}, .spot_as_region = {}, .launch = true},
       {press("Transfer>Spot To DAW")}},
      // A command Soundminer has no item for presses nothing.
      {{.command = "Nothing Like It", .reference_original = {}, .original_sample_rate = {}, .spot_as_region = {}},
       {}},
  };
  // clang-format on
  test::InstalledDesktop desk(test::SoundminerMachine{}.fixture());
  for (const auto& c : cases) {
    desk.mark();
    // run() succeeds even when the command has no menu item, so this case is checked by its empty
    // journal alone.
    ASSERT_TRUE(run(Commands{c.send})) << c.send.command;
    EXPECT_THAT(test::only(desk.lines(), effects), ElementsAreArray(c.expected)) << c.send.command;
  }
}

// Soundminer is not running, so it is opened first. Only sprn follows, because refo and orig are
// {} and spot_as_region keeps its default.
TEST(SoundminerSendToDaw, LaunchesSoundminerFirst) {
  test::InstalledDesktop desk(test::SoundminerMachine{.running = false}.fixture());
  ASSERT_TRUE(run(Commands{SendToDaw{.reference_original = {}, .original_sample_rate = {}}}));
  EXPECT_THAT(test::only(desk.lines(), effects),
              ElementsAre("app.open /Applications/Soundminer.app", event("sprn", 1), press("Transfer>Spot To DAW")));
}

// The window's title is "Library", not the expected one, so no event and no press happen, yet
// run() still succeeds.
TEST(SoundminerSendToDaw, NothingWhenItsWindowNeverShows) {
  test::InstalledDesktop desk(test::SoundminerMachine{.window = "Library"}.fixture(), true);
  ASSERT_TRUE(run(Commands{SendToDaw{.daw = App::Protools, .selection = true}}));
  EXPECT_THAT(test::only(desk.lines(), effects), IsEmpty());
}

// The fake service refuses request 82. The three events and the DAW press happen, the transfer is
// never pressed, and run() fails with SendFailed.
TEST(SoundminerSendToDaw, ASelectionThatCannotBeReadEndsItBeforeTheTransfer) {
  test::FakeService service;
  ASSERT_TRUE(service.running());
  service.refuse(82);
  test::InstalledDesktop desk(test::SoundminerMachine{}.fixture());
  auto st = run(Commands{SendToDaw{.daw = App::Protools, .spot_as_region = false, .selection = true}});
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error(), Error::SendFailed);
  EXPECT_THAT(test::only(desk.lines(), effects),
              ElementsAre(event("refo", 0), event("orig", 0), event("sprn", 0), press("DAW>Pro Tools")));
}

// The DAW item is pressed only when Soundminer is in front and has that item. run() succeeds
// either way, and standard error says whether the press happened.
TEST(SoundminerSelectDaw, PressesTheFrontmostMenuAndSaysSo) {
  struct Case {
    bool soundminer_in_front;
    App daw;
    std::vector<std::string> expected;
    const char* said;
  };
  const Case cases[] = {
      {true, App::None, {press("DAW>    No DAW    ")}, "Success: true\n"},
      {true, App::Rx, {press("DAW>iZotope RX 11")}, "Success: true\n"},
      {true, App::Envy, {}, "Success: false\n"},  // no such item
      {false, App::Protools, {}, "Success: false\n"},
  };
  for (const auto& c : cases) {
    test::InstalledDesktop desk(test::SoundminerMachine{.running = c.soundminer_in_front}.fixture());
    test::StderrCapture err;
    ASSERT_TRUE(run(Commands{SelectDaw{c.daw}}));
    EXPECT_THAT(test::only(desk.lines(), effects), ElementsAreArray(c.expected)) << c.said;
    EXPECT_EQ(err.text(), c.said);
  }
}

// A command with no fields selects the spotting folder by pressing "setTransfer" in the library
// window.
TEST(SoundminerSelectSpottingFolder, PressesTheButtonOfItsFirstWindow) {
  test::InstalledDesktop desk(test::SoundminerMachine{}.fixture());
  ASSERT_TRUE(run(Commands{describe::NoFields{}}));
  EXPECT_THAT(test::only(desk.lines(), effects),
              ElementsAre("button.press com.soundminer.v7 Soundminer - SFX Library>setTransfer"));
}

}  // namespace
}  // namespace zimbrel::soundminer::soundminer
