// The built-in Soundminer bindings run by name in the real daemon, on the built-in machine,
// with Soundminer's profiles on disk and the fake scripting service on the production port.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/daemon.hpp"
#include "support/files.hpp"

namespace fs = std::filesystem;
using namespace zimbrel::test;

namespace {

// The selection of "BG Spot to Pro Tools": the "BG" markers around the selection in samples,
// then the selection in time code at 25 fps, 01:00:00:00.50 to 01:00:09:24.50.
std::string widening_script() {
  const std::string ptsl = PTSL_FIXTURES;
  const std::string own = SOUNDMINER_FIXTURES;
  return "82 file " + ptsl + "/selection_samples.json\n" +  //
         "69 file " + ptsl + "/memory_locations.json\n" +   //
         "38 file " + own + "/timecode_rate_25.json\n" +    //
         "82 file " + own + "/selection_subframes.json\n";
}

TEST(SoundminerDaemon, EveryBuiltInBindingRuns) {
  Daemon d;
  const fs::path folder = fs::path(d.home.path()) / "Library/Application Support/SoundminerV7";
  for (const char* profile : {"Ambrisk", "Quorrel", "Velt"}) {
    fs::create_directories(folder / "Preferences" / profile);
    for (const char* f : {"v7Prefs.xml", "facilityprefs.xml", "_categorylist.csv"})
      write_file(folder / "Preferences" / profile / f, profile);
  }
  write_file(folder / "ambrisk_facilitylinks.txt", "ambrisk links");

  const std::string script = d.home.write_file("ptsl.script", widening_script());
  const std::string served = d.home.path() + "/ptsl.out";
  auto fake = Program::start(PTSL_FAKE_SERVER, d.env, {"31416", script}, served);
  ASSERT_TRUE(fake) << fake.error();
  if (!eventually([&] { return read_file(served).find("listening on") != std::string::npos; }, 10s)) {
    GTEST_SKIP() << "port 31416 is taken on this machine: " << (*fake)->stderr_text();
  }
  d.start_serving();
  Desktop desktop = d.desktop();

  struct Case {
    const char* binding;
    const char* effect;  // the journal line that ends it
  };
  // clang-format off
  const Case cases[] = {
      {"Spot to DAW", "menu.press com.soundminer.v7 Transfer>Spot To DAW"},
      {"Spot to Pro Tools", "menu.press com.soundminer.v7 Transfer>Spot To DAW"},
      {"BG Spot to Pro Tools", "menu.press com.soundminer.v7 Transfer>Spot To DAW"},
      {"Send to Pro Tools", "menu.press com.soundminer.v7 Transfer>Bring Into DAW"},
      {"Send Selection to Pro Tools", "menu.press com.soundminer.v7 Transfer>Bring Into DAW"},
      {"Send to RX 11", "menu.press com.soundminer.v7 Transfer>Send Files to DAW"},
      {"Copy Files", "menu.press com.soundminer.v7 Transfer>Bring Into DAW"},
      {"Select Spotting Folder", "button.press com.soundminer.v7 Soundminer - SFX Library>setTransfer"},
      {"Select No DAW", "menu.press com.soundminer.v7 DAW>    No DAW    "},
      {"Launch SM Velt", "app.launch com.soundminer.v7"},
      {"Launch SM Ambrisk", "app.launch com.soundminer.v7"},
      {"Launch SM Quorrel", "app.launch com.soundminer.v7"},
  };
  // clang-format on
  for (const auto& c : cases) {
    const auto seq = desktop.last_seq();
    EXPECT_EQ(d.request(std::string("RUN ") + c.binding), "OK\n") << c.binding;
    EXPECT_TRUE(desktop.wait(c.effect, 10s, seq)) << c.binding << "\n" << d.program->stderr_text();
  }
  EXPECT_TRUE(d.program->wait_stderr("Success: true\n", 5s));
  EXPECT_EQ(fs::read_symlink(folder / "v7Prefs.xml"), folder / "Preferences/Quorrel/v7Prefs.xml");
  EXPECT_EQ(read_file(folder / "ambrisk_facilitylinks.txt"), "ambrisk links");

  // The selection rounded to whole frames and widened by one on each side.
  EXPECT_NE(d.program->stderr_text().find("set_sel: st=01:00:00:00 et=01:00:10:01"), std::string::npos)
      << d.program->stderr_text();
  EXPECT_NE(read_file(served).find(R"("in_time":"01:00:00:00","out_time":"01:00:10:01")"), std::string::npos)
      << read_file(served);
  EXPECT_EQ(d.program->stderr_text().find("failed"), std::string::npos) << d.program->stderr_text();
  d.quit();
}

}  // namespace
