// The Stream Deck plug-in installed by the real daemon at start and from the status menu. The
// simulated machine's fixture says where the application bundle's resources are.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "sim/default_fixture.hpp"
#include "support/daemon.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace zimbrel;

namespace {

class PluginDaemon : public ::testing::Test {
 protected:
  void SetUp() override {
    // The resources folder sits under the temporary home, and the fixture points the machine at
    // it. A test decides whether the plug-in source exists by creating this folder or leaving it
    // out.
    resources = fs::path(home.path()) / "zimbrel.app/Contents/Resources";
    source = resources / "com.tamberlin.zimbrel.sdPlugin";
    entry = fs::path(home.path()) / "Library/Application Support/com.elgato.StreamDeck/Plugins" /
            "com.tamberlin.zimbrel.sdPlugin";
    // Parsed with comments allowed (the last argument). The default fixture is kept whole, and
    // only its resources key is set before the daemon gets it.
    auto fixture = nlohmann::json::parse(sim::default_fixture(), nullptr, true, true);
    fixture["resources"] = resources.string();
    d.use_machine(fixture.dump());
  }

  // Call only after SetUp has given the daemon its machine. Keeps a raw pointer to the program and
  // a desktop handle, which can only be built once the daemon serves.
  void start() {
    ASSERT_NO_FATAL_FAILURE(d.start_serving());
    daemon = d.program.get();
    desktop.emplace(d.desktop());
  }

  // The exact standard-error line of a successful install, ending in the source path and a
  // newline.
  std::string installed_line() const { return "streamdeck: plugin installed -> " + source.string() + "\n"; }

  test::Daemon d;
  test::TempHome& home = d.home;
  fs::path resources, source, entry;
  test::Program* daemon = nullptr;
  std::optional<test::Desktop> desktop;
};

TEST_F(PluginDaemon, WithoutTheBundleOnlyTheMissingSourceIsReported) {
  start();
  ASSERT_TRUE(daemon->wait_stderr("streamdeck: plugin source not found\n", 5s)) << daemon->stderr_text();
  EXPECT_EQ(daemon->stderr_text().find("streamdeck: plugin installed"), std::string::npos);
  // Not even the Stream Deck parent folder is created when the source is missing.
  EXPECT_FALSE(fs::exists(fs::path(home.path()) / "Library/Application Support/com.elgato.StreamDeck"));
}

TEST_F(PluginDaemon, StartAndTheMenuEntryLinkThePluginFolder) {
  fs::create_directories(source);
  std::ofstream(source / "manifest.json") << "{}";
  // An older copy with files in it.
  fs::create_directories(entry / "old");
  std::ofstream(entry / "old" / "plugin.js") << "old";

  start();
  // The install at start replaces the old folder, files and all, with a link to the source.
  ASSERT_TRUE(daemon->wait_stderr(installed_line(), 5s)) << daemon->stderr_text();
  ASSERT_TRUE(fs::is_symlink(entry));
  EXPECT_EQ(fs::read_symlink(entry), source);

  // "Install Stream Deck Plugin" does it again, with the same line.
  ASSERT_TRUE(desktop->ok("pick 6"));
  // True once the success line appears at least twice: once from the start and once from the menu
  // pick.
  auto twice = [&] {
    std::string err = daemon->stderr_text();
    std::size_t first = err.find(installed_line());
    return first != std::string::npos && err.find(installed_line(), first + 1) != std::string::npos;
  };
  // Polls up to 250 times at 20 ms each, about five seconds in all.
  for (int i = 0; i < 250 && !twice(); ++i) std::this_thread::sleep_for(20ms);
  EXPECT_TRUE(twice()) << daemon->stderr_text();
  EXPECT_EQ(fs::read_symlink(entry), source);
  // Relinking leaves the source folder's contents in place.
  EXPECT_TRUE(fs::exists(source / "manifest.json"));
}

// Uses the default fixture unchanged, whose bundle resources already hold the plug-in, so no
// source is made here.
TEST(PluginOfTheMachine, ANormalStartLinksThePluginItsBundleCarries) {
  test::Daemon d;
  ASSERT_NO_FATAL_FAILURE(d.start_serving());
  ASSERT_TRUE(d.program->wait_stderr("streamdeck: plugin installed -> ", 5s)) << d.program->stderr_text();
  EXPECT_EQ(d.program->stderr_text().find("not found"), std::string::npos);
  const fs::path entry = fs::path(d.home.path()) / "Library/Application Support/com.elgato.StreamDeck/Plugins" /
                         "com.tamberlin.zimbrel.sdPlugin";
  ASSERT_TRUE(fs::is_symlink(entry));
  // Checked through the link, so the link must resolve to a real manifest file.
  EXPECT_TRUE(fs::is_regular_file(entry / "manifest.json"));
  d.quit();
}

}  // namespace
