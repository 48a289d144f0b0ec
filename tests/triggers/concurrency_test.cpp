// Taps from two threads at once (a key binding on one, a MIDI binding on the other, as the
// main and MIDI threads do) while resolvers keep taking sequences: every tap is counted in
// exactly one sequence, and none is left pending without a resolver.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "event_tap/resolver.hpp"
#include "main/dispatch_stand_in.hpp"
#include "main/registry.hpp"
#include "main/run.hpp"
#include "main/tap_sequence.hpp"
#include "support/sim_desktop.hpp"
#include "support/support.hpp"

namespace zimbrel::event_tap::multitap {
namespace {

using keys::Code;

constexpr int taps_per_thread = 1500;
// More items than taps: the item a sequence chooses tells its tap count (item i: i + 1 taps).
constexpr std::size_t items = 2 * taps_per_thread + 1;

std::vector<TapItem> counting_items(const std::string& binding) {
  std::vector<TapItem> out;
  for (std::size_t i = 0; i < items; ++i)
    out.push_back(TapItem{
        .command = hotkeys::Command{macos::actions::Command{.window = binding, .text = std::to_string(i + 1)}}});
  return out;
}

std::size_t taps_resolved() {
  std::size_t n = 0;
  for (const auto& c : test::dispatched()) n += std::stoul(std::get<macos::actions::Command>(c.value).text);
  return n;
}

TEST(MultitapConcurrency, EveryTapFromTwoThreadsIsCountedInExactlyOneSequence) {
  // The virtual clock: a resolver's 5 ms polls pass at once, so sequences can end (and new
  // ones start) while the two threads still tap.
  test::InstalledDesktop desk(sim::default_fixture(), true);
  const std::vector<hotkeys::Hotkey> table = {
      hotkeys::Hotkey{.key = Code::a, .multitap = Multitap{counting_items("key")}},
      hotkeys::Hotkey{.midi = midi::MidiTrigger{.msg = midi::Msg::NoteOn, .note = 60},
                      .multitap = Multitap{counting_items("midi")}},
  };
  const main::TableRef before = main::registry();
  ASSERT_TRUE(main::set_registry(table));
  take();
  test::clear_dispatched();
  test::set_dispatch_result(std::nullopt);
  set_resolver(&resolve_thread);

  const main::Trigger key{keys::KeyTrigger{.key = Code::a}};
  const main::Trigger note{midi::MidiTrigger{.msg = midi::Msg::NoteOn, .channel = 0, .note = 60, .velocity = 1}};
  std::thread keys([&] {
    for (int i = 0; i < taps_per_thread; ++i) EXPECT_TRUE(main::run(key));
  });
  std::thread notes([&] {
    for (int i = 0; i < taps_per_thread; ++i) EXPECT_TRUE(main::run(note));
  });
  keys.join();
  notes.join();

  EXPECT_TRUE(test::eventually([] { return taps_resolved() >= 2 * taps_per_thread; }, std::chrono::seconds(20)))
      << taps_resolved();
  EXPECT_EQ(taps_resolved(), 2u * taps_per_thread);
  EXPECT_TRUE(test::eventually([] { return !snapshot().running; }));
  const Sequence s = snapshot();
  EXPECT_EQ(s.count, 0u);
  EXPECT_EQ(s.pending_action, nullptr);
  set_resolver(nullptr);
  ASSERT_TRUE(main::set_registry(before->bindings()));
}

}  // namespace
}  // namespace zimbrel::event_tap::multitap
