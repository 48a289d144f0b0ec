// The Stream Deck plug-in installer, on a temporary home folder.
#include "event_tap/socket/plugin.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;
using namespace zimbrel::event_tap::socket;

namespace {

// Runs `body` with standard error going to a file; returns what was written.
template <class F>
std::string stderr_of(F body) {
  // mkstemp replaces the trailing XXXXXX in place and opens the file, so path then names the
  // created file.
  char path[] = "/tmp/zimbrel-plugin-err-XXXXXX";
  int fd = ::mkstemp(path);
  // Standard error is duplicated first so it can be put back after body runs. fd is closed only
  // after it is restored.
  int saved = ::dup(STDERR_FILENO);
  ::dup2(fd, STDERR_FILENO);
  body();
  ::dup2(saved, STDERR_FILENO);
  ::close(saved);
  ::close(fd);
  // The file is read back by path after both descriptors are closed, then removed.
  std::ifstream in(path);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ::unlink(path);
  return text;
}

class PluginInstall : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/zimbrel-plugin-XXXXXX";
    // mkdtemp makes a new folder for each test, so tests never share Stream Deck folders. TearDown
    // removes the whole tree.
    root = ::mkdtemp(tmpl);
    home = root / "home";
    fs::create_directories(home / "Library/Application Support/zimbrel");
    // The installer gets this config folder and makes the Stream Deck folders beside it, under its
    // parent Application Support.
    config_dir = (home / "Library/Application Support/zimbrel").string();
    // The source lies outside home, as a bundle's resources would.
    source = root / "Resources" / std::string(plugin_name);
    plugins = home / "Library/Application Support/com.elgato.StreamDeck/Plugins";
    entry = plugins / std::string(plugin_name);
  }
  void TearDown() override { fs::remove_all(root); }

  void make_source() {
    fs::create_directories(source);
    std::ofstream(source / "manifest.json") << "{}";
  }
  std::string install() {
    // Captures only what the installer writes to standard error while it runs.
    return stderr_of([&] { install_plugin_from(source.string(), config_dir); });
  }
  std::string installed_line() const { return "streamdeck: plugin installed -> " + source.string() + "\n"; }

  fs::path root, home, source, plugins, entry;
  std::string config_dir;
};

TEST_F(PluginInstall, MissingSourcePrintsOneLineAndCreatesNothing) {
  EXPECT_EQ(install(), "streamdeck: plugin source not found\n");
  EXPECT_FALSE(fs::exists(home / "Library/Application Support/com.elgato.StreamDeck"));
}

TEST_F(PluginInstall, CreatesTheStreamDeckFoldersAndTheLink) {
  make_source();
  EXPECT_EQ(install(), installed_line());
  ASSERT_TRUE(fs::is_symlink(entry));
  EXPECT_EQ(fs::read_symlink(entry), source);
  EXPECT_TRUE(fs::exists(entry / "manifest.json"));
}

TEST_F(PluginInstall, ReplacesAnOldFolderWithEverythingInIt) {
  make_source();
  fs::create_directories(entry / "bin" / "deep");
  std::ofstream(entry / "bin" / "deep" / "old.js") << "old";
  std::ofstream(entry / "manifest.json") << "old";
  // A link inside the old copy must be removed, not followed.
  fs::path outside = root / "outside";
  fs::create_directories(outside);
  std::ofstream(outside / "keep") << "keep";
  fs::create_directory_symlink(outside, entry / "bin" / "link");

  EXPECT_EQ(install(), installed_line());
  ASSERT_TRUE(fs::is_symlink(entry));
  EXPECT_EQ(fs::read_symlink(entry), source);
  // The file behind the inner link survives, which shows the removal did not follow the link.
  EXPECT_TRUE(fs::exists(outside / "keep"));
}

TEST_F(PluginInstall, ReplacesAnOldLinkAndLeavesItsTargetAlone) {
  make_source();
  fs::path old_target = root / "old-plugin";
  fs::create_directories(old_target / "sub");
  std::ofstream(old_target / "sub" / "file") << "x";
  fs::create_directories(plugins);
  fs::create_directory_symlink(old_target, entry);

  EXPECT_EQ(install(), installed_line());
  EXPECT_EQ(fs::read_symlink(entry), source);
  // Only the link is replaced; the folder it pointed at keeps its files.
  EXPECT_TRUE(fs::exists(old_target / "sub" / "file"));
}

TEST_F(PluginInstall, ReplacesAnOldFile) {
  make_source();
  fs::create_directories(plugins);
  std::ofstream(entry) << "a file";
  EXPECT_EQ(install(), installed_line());
  EXPECT_EQ(fs::read_symlink(entry), source);
}

TEST_F(PluginInstall, TwiceGivesTheSameResultAndLine) {
  make_source();
  EXPECT_EQ(install(), installed_line());
  EXPECT_EQ(install(), installed_line());
  EXPECT_EQ(fs::read_symlink(entry), source);
  EXPECT_TRUE(fs::exists(source / "manifest.json"));
}

TEST_F(PluginInstall, AnEntryThatCannotBeRemovedReportsTheTakenName) {
  // Root ignores the read-only mode, so the removal would succeed and the failure line would not
  // appear.
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  make_source();
  fs::create_directories(entry / "sub");
  std::ofstream(entry / "sub" / "file") << "x";
  // Without write permission on sub, its file cannot be deleted. The old entry therefore stays and
  // still holds the link's name.
  fs::permissions(entry / "sub", fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_EQ(install(), "streamdeck: install failed: error.PathAlreadyExists\n");
  // Gives write permission back so TearDown can remove the tree.
  fs::permissions(entry / "sub", fs::perms::owner_all);
}

TEST_F(PluginInstall, NoParentFolderEndsSilently) {
  make_source();
  // A bare folder name has no parent folder, so the installer stops without writing anything.
  EXPECT_EQ(stderr_of([&] { install_plugin_from(source.string(), "zimbrel"); }), "");
}

TEST(PluginParentFolder, FollowsPathRules) {
  EXPECT_EQ(parent_folder("/home/u/Library/Application Support/zimbrel"), "/home/u/Library/Application Support");
  EXPECT_EQ(parent_folder("Library/Application Support/zimbrel"), "Library/Application Support");
  // A trailing slash is dropped before the parent is taken, so /a/b/ gives /a. The parent of /a is
  // /, and / itself has none.
  EXPECT_EQ(parent_folder("/a/b/"), "/a");
  EXPECT_EQ(parent_folder("/a"), "/");
  EXPECT_EQ(parent_folder("/"), std::nullopt);
  EXPECT_EQ(parent_folder("zimbrel"), std::nullopt);
}

}  // namespace
