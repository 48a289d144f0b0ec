/*
 * Counts the commands running at once under one lock: take_place checks the bound, then the Pro
 * Tools share, before raising both counts, and give_back_place lowers the same counts.
 */
#include "main/command_limit.hpp"

#include <mutex>
#include <variant>

namespace zimbrel::main {

namespace {
std::mutex places_lock;  // guards the two counts
std::size_t running = 0;
std::size_t on_pro_tools = 0;
}  // namespace

Share share_of(const hotkeys::Command& command) {
  return std::holds_alternative<protools::protools::Commands>(command.value) ? Share::pro_tools : Share::other;
}

Share share_of(const event_tap::multitap::TapItem& item) {
  return item.command ? share_of(*item.command) : Share::pro_tools;
}

bool take_place(Share share) {
  std::lock_guard guard(places_lock);
  // The total is checked before the share, so a refused command raises neither count and has no
  // place to give back.
  if (running >= command_limit) return false;
  if (share == Share::pro_tools) {
    if (on_pro_tools >= pro_tools_share) return false;
    ++on_pro_tools;
  }
  ++running;
  return true;
}

void give_back_place(Share share) {
  std::lock_guard guard(places_lock);
  --running;
  if (share == Share::pro_tools) --on_pro_tools;
}

std::size_t commands_running() {
  std::lock_guard guard(places_lock);
  return running;
}

}  // namespace zimbrel::main
