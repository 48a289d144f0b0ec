#pragma once
// The input port over the simulated machine: the key tap, synthetic key and mouse events, the
// pointer and global hot keys.
#include "platform/input.hpp"
#include "sim/machine.hpp"

namespace zimbrel::sim {

class SimInput final : public platform::Input {
 public:
  explicit SimInput(Machine& machine) : m_(machine) {}

  std::optional<platform::Tap> create_tap(std::uint64_t mask, platform::TapCallback callback) override;
  bool add_tap_to_run_loop(platform::Tap tap) override;
  void enable_tap(platform::Tap tap, bool enable) override;
  bool tap_enabled(platform::Tap tap) override;
  void post_key_to_pid(platform::Pid pid, std::uint16_t key_code, bool down, std::uint64_t flags) override;
  void post_key_to_session(std::uint16_t key_code, bool down, std::uint64_t flags) override;
  void post_mouse(platform::EventType type, platform::Point where, std::uint64_t flags) override;
  std::optional<platform::Point> mouse_location() override;
  void warp_cursor(platform::Point where) override;
  void install_hotkey_handler(platform::HotkeyHandler handler) override;
  std::int32_t register_hotkey(std::uint32_t key_code, std::uint32_t carbon_modifiers, platform::HotkeyId id) override;

 private:
  Machine& m_;
};

}  // namespace zimbrel::sim
