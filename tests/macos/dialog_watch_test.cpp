// The dialog watcher on the simulated desktop, with its main loop running on a thread of the
// test: which dialogs it dismisses, which it leaves alone, the second look, and watching an
// application again after it was relaunched.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>

#include "macos/dialog_watch.hpp"
#include "sim/machine.hpp"
#include "support/sim_desktop.hpp"
#include "support/stderr_capture.hpp"
#include "support/support.hpp"

namespace zimbrel::macos::dialog_watch {
namespace {

using namespace std::chrono_literals;
using test::InstalledDesktop;
using test::StderrCapture;

// Identifier of the application the dialog rules cover. com.example.Other shows the same dialog
// text but must never be dismissed.
constexpr const char* kProTools = "com.avid.ProTools";

// Pro Tools with dialog templates: "<name>" holds `main` (its text) and `btn0` two levels down.
constexpr const char* kMachine = R"({
  "frontmost": "com.avid.ProTools",
  "apps": [{
    "bundle_id": "com.avid.ProTools", "running": true, "pid": 501, "ax_refusals": 0,
    "templates": {
      "capitals": {"role": "AXWindow", "subrole": "AXDialog", "title": "", "children": [{"role": "AXGroup", "children": [
        {"role": "AXStaticText", "id": "main", "value": "NO AUDIO WAS SELECTED."},
        {"role": "AXButton", "id": "btn0", "title": "OK", "press": "close"}]}]},
      "not a dialog": {"role": "AXWindow", "subrole": "AXStandardWindow", "title": "Note", "children": [
        {"role": "AXStaticText", "id": "main", "value": "No audio was selected."},
        {"role": "AXButton", "id": "btn0", "title": "OK", "press": "close"}]},
      "deep button": {"role": "AXWindow", "subrole": "AXDialog", "title": "", "children": [
        {"role": "AXStaticText", "id": "main", "value": "No audio was selected."},
        {"role": "AXGroup", "children": [{"role": "AXGroup", "children": [{"role": "AXGroup", "children": [
          {"role": "AXButton", "id": "btn0", "title": "OK", "press": "close"}]}]}]}]},
      "two rules": {"role": "AXWindow", "subrole": "AXDialog", "title": "", "children": [
        {"role": "AXStaticText", "id": "main", "value": "No audio was selected, so this cannot run at this time."},
        {"role": "AXButton", "id": "btn0", "title": "OK", "press": "close"}]},
      "late text": {"role": "AXWindow", "subrole": "AXDialog", "title": "", "children": [
        {"role": "AXStaticText", "id": "main", "value": "", "value_later": {"after_ms": 100,
                                                                          "value": "Track has no active voice."}},
        {"role": "AXButton", "id": "btn0", "title": "OK", "press": "close"}]},
      "other text": {"role": "AXWindow", "subrole": "AXDialog", "title": "", "children": [
        {"role": "AXStaticText", "id": "main", "value": "Save changes?"},
        {"role": "AXButton", "id": "btn0", "title": "Save", "press": "close"}]}
    }
  }, {
    "bundle_id": "com.example.Other", "running": true, "pid": 502,
    "templates": {"capitals": {"role": "AXWindow", "subrole": "AXDialog", "title": "", "children": [
      {"role": "AXStaticText", "id": "main", "value": "No audio was selected."},
      {"role": "AXButton", "id": "btn0", "title": "OK", "press": "close"}]}}
  }]
})";

// The machine with its main loop running on a thread and the watcher started on it.
class Watching {
 public:
  // Starts the main loop on its own thread, then starts the watcher on that loop and waits for it.
  // When construction returns, the watcher is registered.
  explicit Watching(std::string_view fixture = kMachine) : desk_(fixture, /*virtual_clock=*/true) {
    loop_ = std::thread([this] { desk_.sim().shell().run(); });
    on_main([] { dialog_watch_start(rules); });
  }
  ~Watching() {
    // The loop is stopped first, because run() only returns after terminate and the join would
    // otherwise wait forever.
    desk_.sim().shell().terminate();
    loop_.join();
  }

  InstalledDesktop& desk() { return desk_; }
  sim::Person& person() { return desk_.sim().person(); }

  // Runs `task` on the main loop and waits for it.
  void on_main(const std::function<void()>& task) {
    std::promise<void> done;
    // The task runs on the loop thread, the same thread the watcher's callbacks use. The caller
    // waits up to 10 s for it to finish.
    desk_.sim().shell().post_main([&] {
      task();
      done.set_value();
    });
    ASSERT_EQ(done.get_future().wait_for(10s), std::future_status::ready);
  }
  // Lets every look due within `ms` of the machine's clock happen.
  void settle(std::int64_t ms = 400) {
    std::promise<void> due;
    // Waits for a callback scheduled ms ahead on the machine's clock. The empty main-loop task
    // afterwards lets whatever that time queued onto the loop run first. The default of 400 covers
    // the 100 ms delay before the late text appears.
    desk_.sim().machine().after(ms, [&] { due.set_value(); });
    ASSERT_EQ(due.get_future().wait_for(10s), std::future_status::ready);
    on_main([] {});
  }
  // Counts journal lines since the last mark that contain the text anywhere, not only whole lines.
  std::size_t count(std::string_view text) {
    auto lines = desk_.lines();
    return static_cast<std::size_t>(
        std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != l.npos; }));
  }

 private:
  InstalledDesktop desk_;
  std::thread loop_;
};

TEST(DialogWatch, DismissesOnlyDialogsWhoseTextARuleNames) {
  struct Case {
    const char* bundle;
    const char* dialog;
    const char* logged;  // nullptr: left alone
  };
  // capitals shows that matching ignores case, and two rules is dismissed once even though its
  // text matches more than one rule. late text starts empty and gains its text after 100 ms, so
  // only the second look finds it. not a dialog has a standard-window subrole, deep button hides
  // its button under three groups, and other text matches no rule.
  const Case cases[] = {
      {kProTools, "capitals", "auto-dismissed: NO AUDIO WAS SELECTED.\n"},
      {kProTools, "two rules", "auto-dismissed: No audio was selected, so this cannot run at this time.\n"},
      {kProTools, "late text", "auto-dismissed: Track has no active voice.\n"},
      {kProTools, "not a dialog", nullptr},
      {kProTools, "deep button", nullptr},
      {kProTools, "other text", nullptr},
      {"com.example.Other", "capitals", nullptr},  // no rule names that application
  };
  for (const auto& c : cases) {
    StderrCapture err;
    // A new capture and a new watcher for each case. The mark comes after start-up, so only this
    // case's presses are counted.
    Watching w;
    w.desk().mark();
    ASSERT_TRUE(w.person().open_window(c.bundle, c.dialog));
    w.settle();
    // Each dismissal logs exactly one line, and a window left alone logs nothing.
    EXPECT_EQ(err.text(), c.logged ? c.logged : "") << c.dialog;
    EXPECT_EQ(w.count("button.press"), c.logged ? 1u : 0u) << c.dialog;
  }
}

TEST(DialogWatch, WatchesTheRulesApplicationsOnlyAndAgainAfterARelaunch) {
  StderrCapture err;
  // Each launch refuses the first four registrations: two attempts, 2 s apart, fail.
  std::string machine(kMachine);
  // Replaces the 16 characters "ax_refusals": 0 with a count of 4. Per the comment above, each
  // launch then fails twice before the watcher registers.
  machine.replace(machine.find("\"ax_refusals\": 0"), 16, "\"ax_refusals\": 4");
  Watching w(machine);
  auto lines = [&](const std::string& line) {
    auto all = w.desk().journal_since(0);
    return std::count(all.begin(), all.end(), line);
  };
  for (int round = 0; round < 2; ++round) {
    // In round 0 Pro Tools is already running, so launch returns its current pid. In round 1 it
    // was quit and comes back with a new pid, which must be watched afresh.
    auto pid = std::to_string(*w.person().launch(kProTools));  // the running one's pid in round 0
    const std::string created = "ax.observe pid=" + pid + " AXWindowCreated";
    // Exactly one registration for window creation succeeds per launch, after the two refusals
    // counted next.
    ASSERT_TRUE(test::eventually([&] { return lines(created) == 1; }, 10s)) << round;
    EXPECT_EQ(lines(created + " refused"), 2) << round;
    if (round == 0) {
      ASSERT_TRUE(w.person().quit(kProTools));
    }
  }
  auto all = w.desk().journal_since(0);
  // The other application is running but never observed.
  EXPECT_EQ(std::count_if(all.begin(), all.end(), [](auto& l) { return l.find("observe pid=502") != l.npos; }), 0);
  // This dialog appears in the relaunched process, so dismissing it shows the new pid is watched.
  ASSERT_TRUE(w.person().open_window(kProTools, "capitals"));
  w.settle();
  EXPECT_EQ(err.text(), "auto-dismissed: NO AUDIO WAS SELECTED.\n");
}

TEST(DialogWatch, StartingAgainWatchesEachProcessOnceWithOneSetOfNotices) {
  StderrCapture err;
  Watching w;
  // A second start on the main loop must not add a second launch or termination handler, or a
  // second live observer for pid 501.
  w.on_main([] { dialog_watch_start(rules); });
  auto& machine = w.desk().sim().machine();
  {
    // Held because the loop thread may change the same machine state meanwhile.
    std::lock_guard lock(machine.mutex);
    EXPECT_EQ(machine.launched_handlers.size(), 1u);
    EXPECT_EQ(machine.terminated_handlers.size(), 1u);
    const auto live = std::count_if(machine.observers.begin(), machine.observers.end(), [](const auto& entry) {
      return entry.second.pid == 501 && entry.second.attached && !entry.second.released;
    });
    EXPECT_EQ(live, 1);
  }
  ASSERT_TRUE(w.person().open_window(kProTools, "capitals"));
  w.settle();
  // One log line and one press show the repeated start left one set of notices.
  EXPECT_EQ(err.text(), "auto-dismissed: NO AUDIO WAS SELECTED.\n");
  EXPECT_EQ(w.count("button.press"), 1u);
}

TEST(DialogWatch, FindsChildrenThreeLevelsDownAtMost) {
  // No main loop is needed here: only the element tree is searched.
  InstalledDesktop desk(kMachine);
  ASSERT_TRUE(desk.sim().person().open_window(kProTools, "deep button"));
  auto window =
      platform::get().accessibility.attribute(platform::get().accessibility.application(501), "AXFocusedWindow");
  ASSERT_TRUE(window && window->element());
  // main is a direct child of the window. btn0 sits under three groups, so a depth of 2 misses it
  // and 3 finds it.
  EXPECT_TRUE(copy_child_by_id(*window->element(), "main", 2));
  EXPECT_FALSE(copy_child_by_id(*window->element(), "btn0", 2));
  EXPECT_TRUE(copy_child_by_id(*window->element(), "btn0", 3));
}

}  // namespace
}  // namespace zimbrel::macos::dialog_watch
