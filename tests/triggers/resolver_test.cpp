// The multi-tap resolver in the matcher's own process: a sequence whose resolver cannot start
// is reported and cleared so the next tap starts afresh; an item's error ends its sequence
// with a line naming the binding and the item, then "multitap failed: "; a command item runs
// its command whatever else it names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "event_tap/resolver.hpp"
#include "main/command_limit.hpp"
#include "main/dispatch_stand_in.hpp"
#include "main/registry.hpp"
#include "main/run.hpp"
#include "main/tap_sequence.hpp"
#include "support/sim_desktop.hpp"
#include "support/stderr_capture.hpp"
#include "support/support.hpp"

namespace zimbrel::event_tap::multitap {
namespace {

using keys::Code;

hotkeys::Command text_command(std::string text) {
  return hotkeys::Command{macos::actions::Command{.text = std::move(text)}};
}

main::Trigger key_a() { return main::Trigger{keys::KeyTrigger{.key = Code::a}}; }

class Resolver : public ::testing::Test {
 protected:
  void SetUp() override {
    take();
    test::clear_dispatched();
    test::set_dispatch_result(std::nullopt);
    set_resolver(&resolve_thread);
  }
  void TearDown() override {
    set_resolver(nullptr);
    (void)main::set_registry(config_table_->bindings());
  }
  void bind(const std::vector<TapItem>& items, std::optional<std::string> name = std::nullopt) {
    table_ = {hotkeys::Hotkey{.name = std::move(name), .key = Code::a, .multitap = Multitap{items}}};
    ASSERT_TRUE(main::set_registry(table_));
  }
  test::InstalledDesktop desk;
  std::vector<hotkeys::Hotkey> table_;
  main::TableRef config_table_ = main::registry();  // kept alive while it is in force again
};

TEST_F(Resolver, ASequenceWhoseResolverCannotStartIsReportedAndTheNextTapStartsAfresh) {
  bind({TapItem{.command = text_command("first")}, TapItem{.command = text_command("second")}});
  set_resolver(nullptr);  // the thread cannot be started
  test::StderrCapture err;
  EXPECT_TRUE(main::run(key_a()));
  EXPECT_EQ(err.text(), "multitap failed: error.Unsupported\n");
  const Sequence s = snapshot();
  EXPECT_EQ(s.count, 0u);
  EXPECT_FALSE(s.running);
  EXPECT_EQ(s.pending_action, nullptr);

  set_resolver(&resolve_thread);
  EXPECT_TRUE(main::run(key_a()));  // one tap of a fresh sequence: the first item
  ASSERT_TRUE(test::wait_dispatched(1));
  EXPECT_EQ(test::dispatched(), std::vector{text_command("first")});
}

TEST_F(Resolver, AnItemsErrorEndsItsSequenceWithTheMultitapLineAfterNamingBindingAndItem) {
  const TapItem fails_to_send{.name = "Reverse", .command = text_command("runs")};
  struct Case {
    std::vector<TapItem> items;
    int taps;
    std::optional<std::string> binding;
    std::optional<Error> dispatch_result;
    std::string printed;  // after the binding's name
  };
  const Case cases[] = {
      {{fails_to_send},
       1,
       "Pad",
       Error::SendFailed,
       "multitap: \"Pad\", item 1 of 1 \"Reverse\"\nmultitap failed: error.SendFailed\n"},
      {{TapItem{.command = text_command("first")}, fails_to_send},
       2,
       "Pad",
       Error::SendFailed,
       "multitap: \"Pad\", item 2 of 2 \"Reverse\"\nmultitap failed: error.SendFailed\n"},
      {{fails_to_send}, 1, "Pad", std::nullopt, ""},
      {{TapItem{.parent_menu = "Avid"}},
       1,
       std::nullopt,
       std::nullopt,  // nothing to open
       "multitap: a binding without a name, item 1 of 1\nmultitap failed: error.MissingField\n"},
      {{TapItem{.name = "", .analyze = true}},
       1,
       "Pad",
       std::nullopt,
       "multitap: \"Pad\", item 1 of 1 \"\"\nmultitap failed: error.MissingField\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.printed);
    test::clear_dispatched();
    test::set_dispatch_result(c.dispatch_result);
    bind(c.items, c.binding);  // as many taps as items: resolved at once
    test::StderrCapture err;
    for (int i = 0; i < c.taps; ++i) EXPECT_TRUE(main::run(key_a()));
    const TapItem& chosen = c.items[static_cast<std::size_t>(c.taps) - 1];
    if (chosen.command) {
      ASSERT_TRUE(test::wait_dispatched(1));
      EXPECT_EQ(test::dispatched(), std::vector{*chosen.command});
    }
    // The sequence is over either way (a command item is only dispatched once it was taken).
    EXPECT_TRUE(test::eventually([] { return !snapshot().running; }));
    std::string expected;
    for (int i = 0; i < c.taps && c.binding; ++i) expected += *c.binding + "\n";
    expected += c.printed;
    if (!c.printed.empty()) {
      EXPECT_TRUE(err.wait_for(expected)) << err.text();
    }
    EXPECT_EQ(err.text(), expected);
  }
}

TEST_F(Resolver, AnItemThatFindsTheBoundReachedDoesNotRunAndSaysSo) {
  bind({TapItem{.command = text_command("one")}});
  std::size_t held = 0;  // every place, taken as by commands that run meanwhile
  while (main::take_place(main::Share::other)) ++held;
  ASSERT_EQ(held, main::command_limit);
  {
    test::StderrCapture err;
    EXPECT_TRUE(main::run(key_a()));
    EXPECT_TRUE(err.wait_for("multitap failed: error.TooManyCommands\n")) << err.text();
    EXPECT_TRUE(test::dispatched().empty());
  }
  for (; held > 0; --held) main::give_back_place(main::Share::other);
  EXPECT_TRUE(test::eventually([] { return !snapshot().running; }));
  EXPECT_TRUE(main::run(key_a()));  // with room again, the next sequence runs
  ASSERT_TRUE(test::wait_dispatched(1));
  EXPECT_EQ(test::dispatched(), std::vector{text_command("one")});
}

}  // namespace
}  // namespace zimbrel::event_tap::multitap
