// Exporting into the support folder: a file appears whole under its name or not at all, the
// user's configuration is never shadowed nor touched, and a failure says so.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "config/export.hpp"
#include "config/json.hpp"
#include "config/literal_form.hpp"
#include "support/files.hpp"
#include "support/support.hpp"

namespace zimbrel::config {
namespace {

namespace fs = std::filesystem;

const std::vector<hotkeys::Hotkey>& table() {
  static const std::vector<hotkeys::Hotkey> rows = [] {
    auto r = json::read_hotkeys(R"([{"name":"Exported","key":"e","modifiers":["cmd"],"command":{"config":"Reload"}},
                                    {"name":"Second","key":"u","command":{"ucs":{"minimal":true}}}])");
    return r ? *r : std::vector<hotkeys::Hotkey>{};
  }();
  return rows;
}

std::string text_of(bool json) { return json ? json::write_hotkeys(table()) : literal_writer::write_hotkeys(table()); }

using test::listing;
using test::Listing;

// The hook: counts the steps and fails (or ends the process) at one of them.
std::atomic<int> steps_seen{0};
int fail_at = -1;
bool kill_there = false;
Status counting_hook(ExportStep) {
  if (steps_seen.fetch_add(1) != fail_at) return {};
  if (kill_there) ::_exit(0);
  return fail(Error::NoSpaceLeft);  // what a full disk answers
}

class Export : public ::testing::Test {
 protected:
  void TearDown() override { set_export_hook(nullptr); }
  void make(const Listing& files) { test::make_listing(dir_, files); }
  // One export; what it printed on standard error.
  std::string run(bool json) {
    testing::internal::CaptureStderr();
    export_bindings(dir_.string(), json, table());
    return testing::internal::GetCapturedStderr();
  }
  // How many hooked steps one export of this notation takes.
  int count_steps(bool json) {
    steps_seen = 0;
    fail_at = -1;
    set_export_hook(&counting_hook);
    export_bindings((root_ / "counted").string(), json, table());
    set_export_hook(nullptr);
    fs::remove_all(root_ / "counted");
    return steps_seen;
  }

  test::TempHome home_;
  const fs::path root_ = home_.path();
  fs::path dir_ = root_ / "support";
};

struct Case {
  std::string label;
  Listing before;  // the support folder before; none at all when empty
  bool json;
  std::string written;  // the name the export's text gets
};

const std::vector<Case>& cases() {
  static const std::vector<Case> all = {
      {"fresh folder, JSON", {}, true, "config.json"},
      {"fresh folder, struct literal", {}, false, "config.zon"},
      {"the user's config.json: the struct literal goes aside", {{"config.json", "[]"}}, false, "config_default.zon"},
      {"the user's config.zon: the JSON goes aside", {{"config.zon", ".{}"}}, true, "config_default.json"},
      {"a second JSON export", {{"config.json", "[]"}}, true, "config_default.json"},
      {"an older default is replaced",
       {{"config.zon", ".{}"}, {"config_default.zon", "old"}},
       false,
       "config_default.zon"},
      {"a folder named config.json", {{"config.json", "<dir>"}}, true, "config_default.json"},
  };
  return all;
}

TEST_F(Export, NamesTheFileAndNeverShadowsTheUsersConfiguration) {
  for (const auto& c : cases()) {
    fs::remove_all(dir_);
    if (!c.before.empty()) make(c.before);
    EXPECT_EQ(run(c.json), "") << c.label;
    Listing want = c.before;
    want[c.written] = text_of(c.json);
    EXPECT_EQ(listing(dir_), want) << c.label;
  }
}

TEST_F(Export, ModeIsReadWriteLessTheCreationMask) {
  for (const mode_t mask : {mode_t{022}, mode_t{077}, mode_t{0}}) {
    fs::remove_all(dir_);
    const mode_t old = ::umask(mask);
    run(true);
    ::umask(old);
    struct stat st;
    ASSERT_EQ(::stat((dir_ / "config.json").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask) << std::oct << mask;
  }
}

TEST_F(Export, AFailureAtAnyStepLeavesEveryFileAsItWasAndSaysSo) {
  for (const auto& c : cases()) {
    const int steps = count_steps(c.json);
    ASSERT_GE(steps, 4) << c.label;
    for (int k = 0; k < steps; ++k) {
      fs::remove_all(dir_);
      if (!c.before.empty()) make(c.before);
      const Listing before = listing(dir_);
      steps_seen = 0;
      fail_at = k;
      kill_there = false;
      set_export_hook(&counting_hook);
      EXPECT_EQ(run(c.json), "export failed: error.NoSpaceLeft\n") << c.label << ", step " << k;
      set_export_hook(nullptr);
      EXPECT_EQ(listing(dir_), before) << c.label << ", step " << k;
    }
  }
}

TEST_F(Export, AProcessEndedAtAnyStepLeavesNoPartialFile) {
  for (const auto& c : cases()) {
    const int steps = count_steps(c.json);
    for (int k = 0; k <= steps; ++k) {  // k == steps: the export runs to its end
      fs::remove_all(dir_);
      if (!c.before.empty()) make(c.before);
      const Listing before = listing(dir_);
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        steps_seen = 0;
        fail_at = k;
        kill_there = true;
        set_export_hook(&counting_hook);
        export_bindings(dir_.string(), c.json, table());
        ::_exit(0);
      }
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      Listing want = before;
      if (k == steps) want[c.written] = text_of(c.json);
      EXPECT_EQ(listing(dir_), want) << c.label << ", ended at step " << k;
    }
  }
}

TEST_F(Export, TwoExportsAtOnceNeverBothTakeTheName) {
  for (int round = 0; round < 20; ++round) {
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
      threads.emplace_back([&] {
        ready.fetch_add(1);
        while (ready.load() < 4) std::this_thread::yield();
        export_bindings(dir_.string(), true, table());
      });
    for (auto& t : threads) t.join();
    const Listing want = {{"config.json", text_of(true)}, {"config_default.json", text_of(true)}};
    ASSERT_EQ(listing(dir_), want) << "round " << round;
  }
}

// Two exports of different notations a moment apart on a fresh folder: the first is held at
// its first step, after it has looked for the user's configuration, while the second starts.
// The hook waits for the second to reach a step of its own (it then has looked too), at most
// the bound: when exports run one at a time it never gets there until the first is done, and
// what the folder holds then does not depend on how long the first waited.
struct Race {
  std::mutex mutex;  // guards the rest
  std::condition_variable changed;
  std::thread::id first;
  std::thread second;
  bool second_started = false;
  bool second_in = false;
  std::string dir;
  bool second_json = false;
};
Race* race = nullptr;

Status racing_hook(ExportStep) {
  std::unique_lock lock(race->mutex);
  if (std::this_thread::get_id() != race->first) {
    race->second_in = true;
    race->changed.notify_all();
    return {};
  }
  if (race->second_started) return {};
  race->second_started = true;
  race->second = std::thread([] { export_bindings(race->dir, race->second_json, table()); });
  race->changed.wait_for(lock, std::chrono::milliseconds(500), [] { return race->second_in; });
  return {};
}

TEST_F(Export, OfTwoExportsAtOnceTheSecondFindsTheFirstsFileAndWritesTheDefaultFile) {
  struct Order {
    bool first_json;
    Listing want;
  };
  const Order orders[] = {
      {true, {{"config.json", text_of(true)}, {"config_default.zon", text_of(false)}}},
      {false, {{"config.zon", text_of(false)}, {"config_default.json", text_of(true)}}},
  };
  for (const Order& o : orders) {
    fs::remove_all(dir_);
    Race r;
    r.first = std::this_thread::get_id();
    r.dir = dir_.string();
    r.second_json = !o.first_json;
    race = &r;
    set_export_hook(&racing_hook);
    export_bindings(dir_.string(), o.first_json, table());
    if (r.second.joinable()) r.second.join();
    set_export_hook(nullptr);
    race = nullptr;
    EXPECT_EQ(listing(dir_), o.want) << (o.first_json ? "JSON first" : "struct literal first");
  }
}

// The pid of a process that has ended (a child, reaped).
pid_t ended_pid() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  return child;
}

TEST_F(Export, RemovesTheHiddenFilesOfEndedExportsOnly) {
  const std::string dead = std::to_string(ended_pid());
  const std::string live = std::to_string(::getppid());  // another process, alive while we are
  const std::string self = std::to_string(::getpid());
  const Listing stale = {{".config_default.json." + dead + ".0.tmp", "partial"},
                         {".config.zon." + dead + ".17.tmp", "partial"},
                         {".config_default.zon." + dead + ".3.tmp", ""}};
  const Listing kept = {
      {"config.json", "[]"},
      {".config_default.json." + live + ".0.tmp", "another daemon's export, under way"},
      {".config_default.json." + self + ".9.tmp", "this process's other export"},
      // The user's own names, however close to the temporary ones.
      {".config.json." + dead + ".tmp", "mine"},
      {".config.json.bak." + dead + ".0.tmp", "mine"},
      {".notes." + dead + ".0.tmp", "mine"},
      {"config_default.json." + dead + ".0.tmp", "mine"},
      {".config.json.x" + dead + ".0.tmp", "mine"},
      {".config.json.0.0.tmp", "mine"},
      {".config.json." + dead + ".0.tmp", "<dir>"},
  };
  Listing before = kept;
  before.insert(stale.begin(), stale.end());
  make(before);
  EXPECT_EQ(run(true), "");
  Listing want = kept;
  want["config_default.json"] = text_of(true);
  EXPECT_EQ(listing(dir_), want);
}

}  // namespace
}  // namespace zimbrel::config
