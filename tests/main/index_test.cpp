// The matcher's trigger index against the plain walk of the list: for every key trigger (all
// key codes and none, with the 16 flag sets) and every MIDI trigger, on the built-in table and
// on generated tables with application and window scopes, the indexed match picks exactly the
// binding the walk picks. And what the match asks the desktop: nothing for a trigger bound
// nowhere, each thing once per trigger otherwise.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "config/builtin.hpp"
#include "macos/app.hpp"
#include "macos/app_bundle.hpp"
#include "macos/window_title.hpp"
#include "main/registry.hpp"
#include "main/run.hpp"
#include "platform/platform.hpp"
#include "support/sim_desktop.hpp"

namespace zimbrel::main {
namespace {

using event_tap::keys::Code;
using event_tap::keys::Modifier;
using event_tap::midi::MidiTrigger;
using event_tap::midi::Msg;
using hotkeys::Hotkey;
using macos::actions::App;

// The walk of the whole list, in order, with the desktop read as it stands.
const Hotkey* walk(const Trigger& trigger, Bindings table) {
  // Both desktop values are read once before the loop, so every binding is judged against the same
  // snapshot.
  const std::string frontmost = macos::get_frontmost_bundle_id();
  const std::string title = macos::get_frontmost_window_title();
  for (const Hotkey& b : table) {
    // An application list matches when any of its entries has the frontmost bundle id, so an empty
    // list never matches.
    if (b.apps) {
      bool any = false;
      for (App app : *b.apps) any = any || macos::actions::bundle_id(app) == frontmost;
      if (!any) continue;
    }
    // The window text is a case-sensitive substring of the title. An empty text is found in every
    // title.
    if (b.window && title.find(*b.window) == std::string::npos) continue;
    if (const auto* key = std::get_if<event_tap::keys::KeyTrigger>(&trigger.value)) {
      // Both sides need a key code, so a trigger with no code never matches a key binding.
      if (!b.key || !key->key || *b.key != *key->key) continue;
      // The binding's modifiers are folded to the four flags and must equal the trigger's exactly:
      // an extra flag fails just as a missing one does.
      if (event_tap::keys::fold(b.modifiers) !=
          event_tap::keys::Flags{key->command, key->option, key->control, key->shift})
        continue;
    } else {
      const auto& m = std::get<MidiTrigger>(trigger.value);
      if (!b.midi || b.midi->msg != m.msg || b.midi->note != m.note) continue;
      // Devices are compared only when both the binding and the trigger name one.
      if (b.midi->device && m.device && *b.midi->device != *m.device) continue;
    }
    // The first binding in list order that passes every test wins.
    return &b;
  }
  return nullptr;
}

// Builds every trigger to check: each key code plus no code, times 16 flag sets, followed by 3
// messages × 256 notes × 2 device choices, which is 1536 MIDI triggers.
std::vector<Trigger> every_trigger() {
  std::vector<Trigger> out;
  std::vector<std::optional<Code>> codes{std::nullopt};
  for (const auto& m : describe::Enum<Code>::members) codes.push_back(m.value);
  for (auto code : codes)
    for (unsigned f = 0; f < 16; ++f)
      out.push_back(Trigger{event_tap::keys::KeyTrigger{.key = code,
                                                        .command = (f & 1) != 0,
                                                        .option = (f & 2) != 0,
                                                        .control = (f & 4) != 0,
                                                        .shift = (f & 8) != 0}});
  // The note counter is unsigned and cast when used, because a uint8_t counter could never reach
  // 256 and the loop would not end.
  for (Msg msg : {Msg::NoteOff, Msg::NoteOn, Msg::CC})
    for (unsigned note = 0; note < 256; ++note)
      for (std::optional<std::string> device : {std::optional<std::string>{}, std::optional<std::string>{"Pad"}})
        out.push_back(Trigger{MidiTrigger{.msg = msg, .note = static_cast<std::uint8_t>(note), .device = device}});
  return out;
}

// Bindings crowded on few keys and notes, so that most triggers have several candidates, with
// application lists (empty ones and `None` among them), window texts and MIDI devices.
std::vector<Hotkey> generated(std::size_t size, unsigned seed) {
  // The fixed seed makes each generated table the same on every run, so a failing row can be
  // reproduced.
  std::mt19937 random(seed);
  auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  const Code keys[] = {Code::a, Code::s, Code::e, Code::return_key, Code::f5, Code::keypad_5, Code::z};
  const Modifier mods[] = {Modifier::cmd, Modifier::option, Modifier::ctrl, Modifier::shift, Modifier::hyper};
  const std::optional<std::string> windows[] = {std::nullopt, std::nullopt, "Edit", "Mix", "", "Feature Reel", "nope"};
  const std::optional<std::string> devices[] = {std::nullopt, "Pad", "Keys"};
  std::vector<Hotkey> table(size);
  for (std::size_t i = 0; i < size; ++i) {
    Hotkey& h = table[i];
    h.name = "generated " + std::to_string(i);
    // The kind gives key for 0, MIDI for 1, both for 2 and neither for 3, so kinds 0 and 2 get a
    // key.
    const std::size_t kind = pick(4);  // key, MIDI, both, neither
    if (kind != 1 && kind != 3) {
      h.key = keys[pick(std::size(keys))];
      // Three bindings in four get a modifier list, which may be empty when pick(3) is 0. That way
      // absent, empty and non-empty lists all occur.
      if (pick(4) != 0) {
        h.modifiers.emplace();
        for (std::size_t m = pick(3); m > 0; --m) h.modifiers->push_back(mods[pick(std::size(mods))]);
      }
    }
    // Notes fall in 60 to 65, so many bindings share a note, and the device may be absent, "Pad"
    // or "Keys".
    if (kind == 1 || kind == 2)
      h.midi = MidiTrigger{.msg = static_cast<Msg>(pick(3)),
                           .note = static_cast<std::uint8_t>(60 + pick(6)),
                           .device = devices[pick(std::size(devices))]};
    // One binding in three gets an application list of 0 to 2 entries drawn from the first nine
    // App values.
    if (pick(3) == 0) {
      h.apps.emplace();
      for (std::size_t a = pick(3); a > 0; --a) h.apps->push_back(static_cast<App>(pick(9)));
    }
    // nullopt appears twice among the seven choices, so about two bindings in seven have no window
    // scope. "" matches every title and "nope" never matches.
    h.window = windows[pick(std::size(windows))];
  }
  return table;
}

// One run of the differential test: which table to build and which application, if any, to bring
// to the front first.
struct DifferentialCase {
  const char* table;
  const char* frontmost;  // made frontmost first; null: the default machine as it starts
};

void PrintTo(const DifferentialCase& c, std::ostream* out) {
  *out << c.table << " table, " << (c.frontmost ? c.frontmost : "Pro Tools") << " in front";
}

class IndexedMatch : public ::testing::TestWithParam<DifferentialCase> {};

TEST_P(IndexedMatch, PicksTheBindingThePlainWalkPicks) {
  test::InstalledDesktop desk;  // Pro Tools in front, its Edit window focused
  if (GetParam().frontmost) {
    ASSERT_TRUE(desk.sim().person().launch(GetParam().frontmost));
  }
  const std::string which = GetParam().table;
  std::vector<Hotkey> owned;
  if (which == "1k") owned = generated(1000, 1);
  if (which == "10k") owned = generated(10000, 2);
  // The table comes from the built-in bindings or from owned, which lives until the end of the
  // test.
  const Bindings table = which == "builtin" ? config::builtin_bindings() : Bindings(owned);
  // The indexed table is built once and reused for every trigger.
  const Table indexed(table);
  std::size_t matched = 0;
  for (const Trigger& t : every_trigger()) {
    const Hotkey* want = walk(t, table);
    // The first disagreement stops the test, and its message names the trigger's alternative and
    // the expected row, or -1 when no row should match.
    ASSERT_EQ(match(t, indexed), want) << "trigger " << testing::PrintToString(t.value.index()) << " row "
                                       << (want ? want - table.data() : -1);
    matched += want != nullptr;
  }
  // Guards against a pass where neither the walk nor the index ever matched anything.
  EXPECT_GT(matched, 0u);
}

INSTANTIATE_TEST_SUITE_P(Tables, IndexedMatch,
                         ::testing::Values(DifferentialCase{"builtin", nullptr},
                                           DifferentialCase{"builtin", "com.soundminer.v7"},
                                           DifferentialCase{"1k", nullptr}, DifferentialCase{"1k", "com.izotope.RX11"},
                                           DifferentialCase{"10k", nullptr},
                                           DifferentialCase{"10k", "com.cockos.reaper"}),
                         [](const auto& info) {
                           // Turns each case into a test-name suffix such as
                           // Generated1kOtherFront.
                           return std::string(info.param.table == std::string_view("1k")    ? "Generated1k"
                                              : info.param.table == std::string_view("10k") ? "Generated10k"
                                                                                            : "Builtin") +
                                  (info.param.frontmost ? "OtherFront" : "ProToolsFront");
                         });

// Counts what the matcher asks the workspace: the frontmost application (also read for the
// window title) and the installed-version lookups.
class CountingWorkspace : public platform::Workspace {
 public:
  explicit CountingWorkspace(platform::Workspace& inner) : inner_(inner) {}
  int frontmost_reads = 0;
  int location_reads = 0;

  std::optional<platform::RunningApp> frontmost() override {
    ++frontmost_reads;
    return inner_.frontmost();
  }
  std::optional<std::string> application_location(std::string_view id) override {
    ++location_reads;
    return inner_.application_location(id);
  }
  std::vector<platform::RunningApp> running(std::string_view id) override { return inner_.running(id); }
  std::vector<platform::RunningApp> running_all() override { return inner_.running_all(); }
  bool alive(platform::Pid pid) override { return inner_.alive(pid); }
  bool activate(platform::Pid pid, bool all) override { return inner_.activate(pid, all); }
  bool terminate(platform::Pid pid) override { return inner_.terminate(pid); }
  void open_application(std::string_view location) override { inner_.open_application(location); }
  Result<int> open(std::string_view target) override { return inner_.open(target); }
  std::vector<platform::Volume> mounted_volumes(bool skip) override { return inner_.mounted_volumes(skip); }
  std::optional<std::string> run_applescript(std::string_view s) override { return inner_.run_applescript(s); }
  void system_log(std::string_view line) override { inner_.system_log(line); }
  void on_launched(platform::NoticeHandler h) override { inner_.on_launched(std::move(h)); }
  void on_terminated(platform::NoticeHandler h) override { inner_.on_terminated(std::move(h)); }
  std::string resources_path() override { return inner_.resources_path(); }

 private:
  platform::Workspace& inner_;
};

TEST(IndexedMatchReads, TheDesktopOnlyWhenACandidateNeedsItAndEachThingOnce) {
  test::InstalledDesktop desk;
  CountingWorkspace counting(desk.sim().ports().workspace);
  platform::Platform ports = desk.sim().ports();
  platform::install(platform::Platform{counting, ports.accessibility, ports.input, ports.midi, ports.shell,
                                       ports.toolkit, ports.clock, ports.secrets});
  const Trigger hyper_enter{event_tap::keys::KeyTrigger{
      .key = Code::keypad_enter, .command = true, .option = true, .control = true, .shift = true}};
  // The single hyper modifier folds to all four flags, so it matches hyper_enter.
  const Hotkey unscoped{.name = "last", .key = Code::keypad_enter, .modifiers = std::vector{Modifier::hyper}};
  std::vector<Hotkey> by_app(500, unscoped), by_window(500, unscoped);
  // Rx is listed twice, yet each case below expects at most one location read.
  for (auto& h : by_app) h.apps = std::vector{App::Rx, App::Reaper, App::Rx};  // Rx: an installed-version check
  for (auto& h : by_window) h.window = "no such title";
  // Each table ends with an unscoped binding, so after the 500 misses the match is the last row.
  by_app.push_back(unscoped);
  by_window.push_back(unscoped);

  struct Case {
    const char* what;
    Bindings table;
    Trigger trigger;
    bool matches;         // the table's last binding
    int frontmost_reads;  // the title read asks for the frontmost application too
    int location_reads;
  };
  // The expected reads: the built-in table has nothing on hyper and keypad enter, so nothing is
  // read. One unscoped binding needs no read either. 500 application-scoped bindings cost one
  // frontmost read and one location read, and 500 window-scoped ones cost one frontmost read,
  // taken for the title.
  const Case cases[] = {
      {"a key bound nowhere", config::builtin_bindings(), hyper_enter, false, 0, 0},
      {"an unscoped binding", Bindings(by_app).last(1), hyper_enter, true, 0, 0},
      {"500 bindings scoped to other applications", by_app, hyper_enter, true, 1, 1},
      {"500 bindings scoped to another window", by_window, hyper_enter, true, 1, 0},
  };
  for (const Case& c : cases) {
    // Counters are reset per case and cover both building the table and the match.
    counting.frontmost_reads = counting.location_reads = 0;
    const Table table(c.table);
    EXPECT_EQ(match(c.trigger, table), c.matches ? &c.table.back() : nullptr) << c.what;
    EXPECT_EQ(counting.frontmost_reads, c.frontmost_reads) << c.what;
    EXPECT_EQ(counting.location_reads, c.location_reads) << c.what;
  }
  platform::install(ports);
}

}  // namespace
}  // namespace zimbrel::main
