// The bound on commands running at once: which share a command counts against, and the places
// taken and given back.
#include "main/command_limit.hpp"

#include <gtest/gtest.h>

namespace zimbrel::main {
namespace {

hotkeys::Command of(decltype(hotkeys::Command::value) value) { return hotkeys::Command{std::move(value)}; }

TEST(CommandLimit, ProToolsCommandsAndAudioSuiteItemsCountAgainstTheProToolsShare) {
  using event_tap::multitap::TapItem;
  const hotkeys::Command pro_tools = of(protools::protools::Commands{protools::protools::Toggle{}});
  const hotkeys::Command reload = of(config::Command::Reload);
  EXPECT_EQ(share_of(pro_tools), Share::pro_tools);
  EXPECT_EQ(share_of(reload), Share::other);
  EXPECT_EQ(share_of(of(ucs::ucs::Command{})), Share::other);
  EXPECT_EQ(share_of(of(macos::actions::Command{})), Share::other);
  EXPECT_EQ(share_of(of(soundminer::soundminer::Commands{})), Share::other);
  EXPECT_EQ(share_of(TapItem{.name = "D-Verb"}), Share::pro_tools);
  EXPECT_EQ(share_of(TapItem{.name = "D-Verb", .command = reload}), Share::other);
  EXPECT_EQ(share_of(TapItem{.name = "D-Verb", .command = pro_tools}), Share::pro_tools);
}

TEST(CommandLimit, TheProToolsShareLeavesRoomForTheRestUpToTheBound) {
  ASSERT_EQ(commands_running(), 0u);
  for (std::size_t i = 0; i < pro_tools_share; ++i) ASSERT_TRUE(take_place(Share::pro_tools)) << i;
  EXPECT_FALSE(take_place(Share::pro_tools));
  for (std::size_t i = pro_tools_share; i < command_limit; ++i) ASSERT_TRUE(take_place(Share::other)) << i;
  EXPECT_EQ(commands_running(), command_limit);
  EXPECT_FALSE(take_place(Share::other));

  give_back_place(Share::other);  // a place of the rest frees only the rest's
  EXPECT_FALSE(take_place(Share::pro_tools));
  EXPECT_TRUE(take_place(Share::other));
  give_back_place(Share::pro_tools);  // a Pro Tools place frees one for either
  EXPECT_TRUE(take_place(Share::pro_tools));

  for (std::size_t i = 0; i < pro_tools_share; ++i) give_back_place(Share::pro_tools);
  for (std::size_t i = pro_tools_share; i < command_limit; ++i) give_back_place(Share::other);
  EXPECT_EQ(commands_running(), 0u);
}

}  // namespace
}  // namespace zimbrel::main
