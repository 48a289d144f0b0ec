// The plugin commands on the built-in machine: the AudioSuite window's buttons, and the round
// trips through iZotope RX and SpectraLayers, chosen by the application in front.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protools/commands_fixture.hpp"
#include "protools/plugin.hpp"
#include "support/stderr_capture.hpp"

namespace zimbrel::test {
namespace {

using P = protools::protools::Plugin;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// Adds helpers to the shared fixture: a runner that captures standard error around a plugin
// command, and two that act as the simulated person, opening a Pro Tools window or putting an
// application in front.
class PluginCommands : public ProToolsCommands {
 protected:
  // Runs the command; returns what it wrote on standard error.
  std::string run(P p) {
    StderrCapture err;
    auto st = protools::plugin::run(p);
    // EXPECT rather than ASSERT, because a gtest ASSERT cannot be used in a function returning
    // std::string. A failed command is recorded and its captured text is still returned.
    EXPECT_TRUE(st.has_value()) << error_name(st.error());
    return err.text();
  }
  void open(const char* window) {
    ASSERT_TRUE(desk.sim().person().open_window("com.avid.ProTools", window).has_value());
  }
  void front(const char* bundle) {
    auto& person = desk.sim().person();
    (void)person.launch(bundle);  // one already running is fine
    // Only making the application frontmost has to succeed.
    ASSERT_TRUE(person.make_front(bundle).has_value());
  }
};

// Preview is checked as the sole effect, but Render only as one among them, so Render may leave
// other journal lines of those kinds as well.
TEST_F(PluginCommands, RenderAndPreviewPressTheAudioSuiteWindowsButtons) {
  open("Audio Suite: D-Verb");
  // Marked before each command, so effects() holds only that command's lines.
  desk.mark();
  run(P::Preview);
  EXPECT_THAT(effects(), ElementsAre("button.press com.avid.ProTools Audio Suite: D-Verb>Preview Processing"));
  desk.mark();
  run(P::Render);
  EXPECT_THAT(effects(), Contains("button.press com.avid.ProTools Audio Suite: D-Verb>Render"));
}

// With Pro Tools in front on a fresh desktop, each bridge command presses its AudioSuite menu
// item, sees its window open and presses Analyze, and no other menu, window or button line
// appears.
TEST_F(PluginCommands, FromProToolsTheBridgeIsOpenedAndAnalysed) {
  struct Case {
    P command;
    const char* menu;
    const char* window;
  };
  const Case cases[] = {
      {P::RXConnect, "AudioSuite>iZotope>RX 11 Connect", "Audio Suite: RX 11 Connect"},
      {P::Spectralayers, "AudioSuite>Steinberg>SpectraLayers Bridge: Edit", "Audio Suite: SpectraLayers Bridge: Edit"},
  };
  for (const auto& c : cases) {
    // A fresh desktop per case gives each run its own journal, which is filtered directly below
    // instead of through effects(), since effects() reads the fixture's desk.
    InstalledDesktop fresh;
    {
      StderrCapture err;
      ASSERT_TRUE(protools::plugin::run(c.command).has_value());
    }
    std::vector<std::string> effects;
    for (auto& line : fresh.lines())
      if (line.starts_with("menu.press") || line.starts_with("window.open") || line.starts_with("button.press"))
        effects.push_back(line);
    EXPECT_THAT(effects, ElementsAre(std::string("menu.press com.avid.ProTools ") + c.menu,
                                     std::string("window.open com.avid.ProTools ") + c.window,
                                     std::string("button.press com.avid.ProTools ") + c.window + ">Analyze"));
  }
  // Points the platform back at the fixture desktop's machine once the per-case desktops are gone.
  platform::install(desk.sim().ports());
}

// Each bridge window is open in Pro Tools while its editor is frontmost, so the command sends the
// result back with a key post and presses the bridge's Render button. What each prints first on
// stderr differs between the two editors.
TEST_F(PluginCommands, FromTheEditorTheResultIsSentBackAndRendered) {
  open("Audio Suite: RX 11 Connect");
  front("com.izotope.RX11");
  desk.mark();
  EXPECT_THAT(run(P::RXConnect), StartsWith("Element Closed\n[pressButton]"));
  EXPECT_THAT(effects(), Contains("button.press com.avid.ProTools Audio Suite: RX 11 Connect>Render"));
  // The pid is left open because this editor is started by front() and is not given a pid by the
  // test.
  EXPECT_THAT(desk.lines(), Contains(::testing::MatchesRegex("key.post pid=[0-9]+ code=36 flags=0x100000 down")));

  open("Audio Suite: SpectraLayers Bridge: Edit");
  front("com.Steinberg.SpectraLayers12");
  desk.mark();
  EXPECT_THAT(run(P::Spectralayers), StartsWith("Protools is focused\n[pressButton]"));
  EXPECT_THAT(desk.lines(), Contains(::testing::MatchesRegex("key.post pid=[0-9]+ code=36 flags=0x140000 down")));
  EXPECT_THAT(effects(), Contains("button.press com.avid.ProTools Audio Suite: SpectraLayers Bridge: Edit>Render"));
}

// Uses its own desktop from JSON: the editor is frontmost, and Pro Tools holds the bridge window
// with a Render button. The command still returns success, prints only the timeout line and
// presses no button.
TEST(PluginCommand, AResultThatNeverArrivesIsNotRendered) {
  // SpectraLayers in front, and Pro Tools never comes to the front after the key.
  InstalledDesktop desk(R"({"frontmost": "com.Steinberg.SpectraLayers12", "apps": [
      {"bundle_id": "com.avid.ProTools", "running": true, "pid": 501,
       "windows": [{"role": "AXWindow", "title": "Audio Suite: SpectraLayers Bridge: Edit",
                    "children": [{"role": "AXButton", "title": "Render"}]}]},
      {"bundle_id": "com.Steinberg.SpectraLayers12", "running": true, "pid": 601}]})");
  StderrCapture err;
  ASSERT_TRUE(protools::plugin::run(P::Spectralayers).has_value());
  EXPECT_EQ(err.text(), "Timeout, Protools did not focus\n");
  // The key went to pid 601, which the JSON gives to the editor, not to Pro Tools at 501.
  EXPECT_THAT(desk.lines(), Contains("key.post pid=601 code=36 flags=0x140000 down"));
  for (const auto& line : desk.lines()) EXPECT_FALSE(line.starts_with("button.press")) << line;
}

// With neither editor in front, both commands print nothing and leave no effect.
TEST_F(PluginCommands, WithAnotherApplicationInFrontNothingHappens) {
  front("com.apple.finder");
  desk.mark();
  EXPECT_EQ(run(P::RXConnect), "");
  EXPECT_EQ(run(P::Spectralayers), "");
  EXPECT_THAT(effects(), IsEmpty());
}

}  // namespace
}  // namespace zimbrel::test
