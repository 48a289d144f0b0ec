#pragma once
// What a person does in the headless windows ("ui <verb> [argument]" on the desktop's socket):
// one row per verb. Person::ui_action checks what can be checked at once, then runs the row's
// action on the main loop, under the lock, on the key window (or on the menu that popped up).
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "sim/machine.hpp"
#include "sim/toolkit.hpp"

namespace zimbrel::sim {

// What a ui action works on.
struct UiScene {
  Machine& machine;
  SimToolkit& toolkit;
  std::uint64_t window;      // the key window; 0 when none
  ViewRec* key_window;       // ... and its view
  Machine::Deliveries& out;  // run in order once the lock is let go

  // The first view at or below the key window that `accepts`, depth first; 0 when none.
  std::uint64_t find(const std::function<bool(const ViewRec&)>& accepts) const;
  // The key window's table; 0 when none.
  std::uint64_t table() const;
  // Sends an event to the target's handler; when the handler leaves it, runs `fallback`.
  void emit(const ViewRec& target, platform::UiEvent event, std::function<void()> fallback = nullptr);
  // Hands a key to a view's default behaviour (SimToolkit::forward_key).
  std::function<void()> forward(platform::View view, platform::UiEvent key) const;
};

struct UiAction {
  std::string_view verb;
  std::string_view arguments;  // as help shows them
  bool on_menu = false;        // acts on the menu that popped up rather than on the key window
  void (*act)(UiScene& scene, std::string_view argument) = nullptr;
};

std::span<const UiAction> ui_actions();
// The row of that verb; nullptr when there is none.
const UiAction* find_ui_action(std::string_view verb);
// The verbs and their arguments as help shows them: "type <text> | key <code> ...".
std::string ui_action_usage();

}  // namespace zimbrel::sim
