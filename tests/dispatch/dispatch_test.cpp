// The command interpreter's `macos` and `config` branches and the status-menu handler, run in
// this process on a simulated desktop, with the configuration in a temporary home folder.
#include "main/dispatch.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory_resource>
#include <nlohmann/json.hpp>
#include <sstream>

#include "base/arena.hpp"
#include "config/builtin.hpp"
#include "config/json.hpp"
#include "config/paths.hpp"
#include "event_tap/key_tap.hpp"
#include "event_tap/on_menu.hpp"
#include "main/command_thread.hpp"
#include "main/hotkey_switch.hpp"
#include "main/registry.hpp"
#include "support/files.hpp"
#include "support/sim_desktop.hpp"
#include "support/stderr_capture.hpp"

namespace fs = std::filesystem;
using namespace zimbrel;
using macos::actions::Action;
using macos::actions::App;

namespace {

// Each test gets a temporary home folder with its support folder created, the configuration paths
// pointed there, the registry reset to the built-in bindings, key state reset and the desktop's
// journal position noted. TearDown resets the same process-wide state so that no test sees
// another's.
class Interpreter : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/zd.XXXXXX";
    home = ::mkdtemp(tmpl);
    support = home / "Library/Application Support/zimbrel";
    fs::create_directories(support);
    // Before any command runs, reload, export and the menu handler must look for their files under
    // the temporary home.
    config::set_paths(home.string());
    (void)main::set_registry(config::builtin_bindings());
    event_tap::keys::reset_for_tests();
    // Only journal entries after this mark are checked, so anything the desktop logged before the
    // test starts is ignored.
    mark = desktop.sim().journal().last();
  }
  void TearDown() override {
    event_tap::keys::reset_for_tests();
    (void)main::set_registry(config::builtin_bindings());
    fs::remove_all(home);
  }

  static hotkeys::Command mac(macos::actions::Command c) { return hotkeys::Command{std::move(c)}; }
  static hotkeys::Command cfg(config::Command c) { return hotkeys::Command{c}; }
  // Each dispatch gets a fresh scratch buffer, released when run returns.
  Status run(const hotkeys::Command& c) {
    std::pmr::monotonic_buffer_resource scratch;
    return main::dispatch(c, scratch);
  }
  std::vector<std::string> journal() const { return desktop.journal_since(mark); }
  std::string journal_text() const {
    std::string all;
    for (auto& l : journal()) all += l + "\n";
    return all;
  }
  // Bindings without a name are left out of the list.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (auto& b : main::registry()->bindings()) {
      if (b.name) out.push_back(*b.name);
    }
    return out;
  }
  // Binary mode writes the text byte for byte.
  void write(const fs::path& p, std::string_view text) const { std::ofstream(p, std::ios::binary) << text; }

  // Members are built before SetUp runs, so the desktop exists when the mark is taken.
  test::InstalledDesktop desktop;
  fs::path home, support;
  std::uint64_t mark = 0;
};

// Every action here needs an application and none is named, so each must report success yet reach
// neither the desktop nor standard error.
TEST_F(Interpreter, ActionsThatNeedAnApplicationDoNothingWithoutOne) {
  test::StderrCapture err;
  for (Action a : {Action::press_button, Action::close_window, Action::set_checkbox, Action::click_menu,
                   Action::applescript, Action::focus_window, Action::quit, Action::launch}) {
    // Text, a menu path and the command are all filled in, so the missing application is the only
    // thing lacking.
    EXPECT_TRUE(run(mac({.text = "beep", .menu_path = {"File", "Save"}, .command = a}))) << static_cast<int>(a);
  }
  // A key press without a key counts as a missing target too.
  EXPECT_TRUE(run(mac({.command = Action::keypress})));  // no key
  EXPECT_EQ(journal_text(), "");
  EXPECT_EQ(err.text(), "");
}

// Actions that take no target ignore the named application: success, no journal entries, no
// output.
TEST_F(Interpreter, ActionsWithoutATargetDoNothingWithOne) {
  test::StderrCapture err;
  for (Action a : {Action::print_current_app, Action::print_current_window, Action::debug_focused_element,
                   Action::eject_all_drives, Action::show_hotkeys}) {
    EXPECT_TRUE(run(mac({.app = App::Protools, .command = a}))) << static_cast<int>(a);
  }
  EXPECT_EQ(journal_text(), "");
  EXPECT_EQ(err.text(), "");
}

TEST_F(Interpreter, MacosActionsReachTheDesktop) {
  test::StderrCapture err;
  EXPECT_TRUE(run(mac({.command = Action::print_current_app})));
  // This action prints to standard error, which the capture collects.
  EXPECT_EQ(err.text(), "Active app: com.avid.ProTools\n");

  // A key press goes to the application's process when one is named, else to the session.
  EXPECT_TRUE(run(mac({.app = App::Protools,
                       .key = event_tap::keys::Code::s,
                       .modifiers = {event_tap::keys::Modifier::cmd, event_tap::keys::Modifier::shift},
                       .command = Action::keypress})));
  // With no application named, the press goes to the session, as the second journal line below
  // shows.
  EXPECT_TRUE(run(mac({.key = event_tap::keys::Code::s,
                       .modifiers = {event_tap::keys::Modifier::hyper},
                       .command = Action::keypress})));
  // AppleScript runs once any application is named, None included; the name is not used.
  EXPECT_TRUE(run(mac({.app = App::None, .text = "say \"hi\"", .command = Action::applescript})));
  // The launch must either open the application or activate it, and the check accepts either.
  EXPECT_TRUE(run(mac({.app = App::Sorvane, .command = Action::launch})));

  std::string j = journal_text();
  EXPECT_NE(j.find("code=1 flags=0x120000 down"), std::string::npos) << j;
  EXPECT_NE(j.find("key.post pid="), std::string::npos) << j;
  EXPECT_NE(j.find("key.post session code=1 flags=0x1e0000 down"), std::string::npos) << j;
  EXPECT_NE(j.find("applescript say \"hi\""), std::string::npos) << j;
  EXPECT_TRUE(j.find("app.open /Applications/Sorvane.app") != std::string::npos ||
              j.find("app.activate com.tamberlin.sorvane") != std::string::npos)
      << j;
}

// Reload always reports success and writes nothing to standard error. A valid file replaces the
// bindings; a file that fails to parse brings back the built-in bindings; a missing file or folder
// leaves the bindings in force.
TEST_F(Interpreter, ReloadFollowsTheFileAndAlwaysSucceeds) {
  test::StderrCapture err;
  write(support / "config.json", R"([{"name":"Only","command":{"config":"Reload"}}])");
  EXPECT_TRUE(run(cfg(config::Command::Reload)));
  EXPECT_EQ(names(), std::vector<std::string>{"Only"});

  // A file that cannot be parsed: the built-in bindings.
  write(support / "config.json", R"([{"name":"Only","colour":"red"}])");
  EXPECT_TRUE(run(cfg(config::Command::Reload)));
  // Comparing data pointers checks that the registry holds the built-in bindings' own storage, not
  // an equal copy.
  EXPECT_EQ(main::registry()->bindings().data(), config::builtin_bindings().data());

  // No file, then no folder at all: the bindings in force stay.
  write(support / "config.json", R"([{"name":"Again","command":{"config":"Reload"}}])");
  EXPECT_TRUE(run(cfg(config::Command::Reload)));
  fs::remove(support / "config.json");
  EXPECT_TRUE(run(cfg(config::Command::Reload)));
  EXPECT_EQ(names(), std::vector<std::string>{"Again"});
  fs::remove_all(support);
  EXPECT_TRUE(run(cfg(config::Command::Reload)));
  EXPECT_EQ(names(), std::vector<std::string>{"Again"});
  EXPECT_EQ(err.text(), "");
}

// Export writes the built-in bindings as config.json. Each toggle flips whether keys are enabled
// and creates or removes the hotkeys_disabled marker file.
TEST_F(Interpreter, ExportAndToggleSucceedWhateverHappensInside) {
  test::StderrCapture err;
  EXPECT_TRUE(run(cfg(config::Command::ExportJson)));
  EXPECT_EQ(test::read_file(support / "config.json"), config::json::write_hotkeys(config::builtin_bindings()));

  EXPECT_TRUE(run(cfg(config::Command::ToggleHotkeys)));
  EXPECT_FALSE(event_tap::keys::enabled());
  EXPECT_TRUE(fs::exists(support / "hotkeys_disabled"));
  EXPECT_TRUE(run(cfg(config::Command::ToggleHotkeys)));
  EXPECT_TRUE(event_tap::keys::enabled());
  EXPECT_FALSE(fs::exists(support / "hotkeys_disabled"));

  // A support folder whose parent is gone cannot be written: still success, and each export
  // says it failed.
  fs::remove_all(home / "Library");
  EXPECT_TRUE(run(cfg(config::Command::Export)));
  EXPECT_TRUE(run(cfg(config::Command::ExportJson)));
  EXPECT_FALSE(fs::exists(support));
  EXPECT_EQ(err.text(), "export failed: error.FileNotFound\nexport failed: error.FileNotFound\n");
}

// Tags 1 and 2 write config.zon and config_default.json. Tag 3 reloads, tags 4 and 5 open the
// configuration file and the documentation address, and tag 7 toggles keys.
TEST_F(Interpreter, MenuTagsCallTheirServices) {
  test::StderrCapture err;
  main::on_menu(1);
  main::on_menu(2);
  EXPECT_TRUE(fs::exists(support / "config.zon"));
  EXPECT_TRUE(fs::exists(support / "config_default.json")) << "never a config.json beside the config.zon";

  write(support / "config.json", R"([{"name":"From Menu","command":{"config":"Reload"}}])");
  // config.zon is removed so that the reload for tag 3 is expected to take the config.json just
  // written.
  fs::remove(support / "config.zon");
  main::on_menu(3);
  EXPECT_EQ(names(), std::vector<std::string>{"From Menu"});

  main::on_menu(4);
  main::on_menu(5);
  std::string j = journal_text();
  EXPECT_NE(j.find("open " + (support / "config.json").string()), std::string::npos) << j;
  EXPECT_NE(j.find(std::string("open ") + std::string(main::documentation_address)), std::string::npos) << j;

  main::on_menu(7);
  EXPECT_FALSE(event_tap::keys::enabled());
  EXPECT_TRUE(fs::exists(support / "hotkeys_disabled"));

  // Tags outside 1-8 do nothing at all.
  std::uint64_t before = desktop.sim().journal().last();
  // The folder's entry count, together with the journal position, shows that the bad tags wrote
  // nothing.
  auto files = std::distance(fs::directory_iterator(support), fs::directory_iterator{});
  for (int tag : {0, -1, 9, 1000}) main::on_menu(tag);
  EXPECT_EQ(desktop.sim().journal().last(), before);
  EXPECT_EQ(std::distance(fs::directory_iterator(support), fs::directory_iterator{}), files);
  EXPECT_FALSE(event_tap::keys::enabled());
  EXPECT_EQ(names(), std::vector<std::string>{"From Menu"});
  EXPECT_EQ(err.text(), "");
}

// Running commands must return the process arena to the level it had before. Each command runs
// three times through command_thread, then two menu tags run, so a leak per run would show as
// growth.
TEST_F(Interpreter, CommandsLeaveTheProcessArenaAsItWas) {
  test::StderrCapture err;
  // A real configuration file on disk makes the reload parse and replace the bindings, not skip
  // the work.
  write(support / "config.json", config::json::write_hotkeys(config::builtin_bindings()));
  const std::size_t before = base::arena().used();
  // On a command thread's body, as fired bindings and control-socket requests run, and from
  // the status menu.
  for (const hotkeys::Command& c : {mac({.command = Action::show_hotkeys}), cfg(config::Command::Reload),
                                    hotkeys::Command{ucs::ucs::Command{.language = ucs::ucs::Language::french}},
                                    mac({.command = Action::print_current_app})}) {
    for (int i = 0; i < 3; ++i) main::command_thread(c, main::hotkey_failure);
  }
  for (main::MenuTag tag : {main::MenuTag::ShowHotkeys, main::MenuTag::Reload}) {
    main::on_menu(static_cast<int>(tag));
  }
  EXPECT_EQ(base::arena().used(), before);
  // Any failure message would mean a command returned early, so the arena check could pass without
  // the work having run.
  EXPECT_EQ(err.text().find("failed"), std::string::npos) << err.text();
}

}  // namespace
