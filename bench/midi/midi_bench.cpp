// Time per MIDI message from a source of the simulated desktop, through the port's receive
// block, decoding, the log line and the matcher, to a started command thread; beside the same
// binding fired by key presses through the key tap (the floor). Both with a binding that
// matches, and with a trigger bound nowhere (one look-up each). Medians of alternating rounds,
// in microseconds, and the ratio of the MIDI path to the key path. Standard error (the log
// lines) goes to /dev/null while measuring. Not a test: nothing here passes or fails.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>
#include <vector>

#include "event_tap/key_tap.hpp"
#include "event_tap/midi.hpp"
#include "main/registry.hpp"
#include "platform/platform.hpp"
#include "sim/default_fixture.hpp"
#include "sim/desktop.hpp"

using namespace zimbrel;

namespace {

using event_tap::keys::Code;

constexpr int messages = 500;

// Waits until the MIDI thread has handled everything sent before.
void drain_midi(sim::SimDesktop& desk) {
  auto done = std::make_shared<std::promise<void>>();
  auto handled = done->get_future();
  desk.machine().to_midi({[done] { done->set_value(); }});
  handled.wait();
}

double micros_per_message(const std::function<void()>& send) {
  auto begin = std::chrono::steady_clock::now();
  send();
  std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - begin;
  return took.count() / messages;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void compare(const char* what, const std::function<void()>& midi, const std::function<void()>& keys, int rounds) {
  std::vector<double> m, k;
  for (int r = 0; r < rounds; ++r) {
    m.push_back(micros_per_message(midi));
    k.push_back(micros_per_message(keys));
  }
  const double mm = median(m), kk = median(k);
  std::printf("%-36s midi %8.2f us   keys %8.2f us   ratio %6.2f   (%.0f messages/s)\n", what, mm, kk, mm / kk,
              1e6 / mm);
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 9;
  sim::SimDesktop desk;
  if (auto loaded = desk.load(sim::default_fixture()); !loaded) {
    std::fprintf(stderr, "fixture: %s\n", loaded.error().c_str());
    return 1;
  }
  platform::install(desk.ports());
  // One binding on NoteOn 60 and on F20: a key press to Pro Tools, a cheap command.
  static const std::vector<hotkeys::Hotkey> table = {hotkeys::Hotkey{
      .key = Code::f20,
      .midi = event_tap::midi::MidiTrigger{.msg = event_tap::midi::Msg::NoteOn, .note = 60},
      .command = hotkeys::Command{macos::actions::Command{.app = macos::actions::App::Protools, .key = Code::f19}}}};
  (void)main::set_registry(table);
  event_tap::midi::set_midi_callback(&event_tap::midi::on_midi);
  event_tap::midi::start_midi();
  if (!event_tap::keys::create_tap() || !event_tap::keys::add_tap_to_run_loop()) {
    std::fprintf(stderr, "no key tap\n");
    return 1;
  }
  std::thread loop([&] { platform::get().shell.run(); });

  const int quiet = ::open("/dev/null", O_WRONLY);
  const int saved = ::dup(2);
  ::dup2(quiet, 2);

  auto midi = [&](std::uint32_t word) {
    return [&desk, word] {
      const std::vector<std::uint32_t> one_packet(messages, word);
      (void)desk.person().send_midi("Pad", one_packet);
      drain_midi(desk);
    };
  };
  auto keys = [&](std::uint16_t code) {
    return [&desk, code] {
      (void)desk.person().press_keys(std::vector<sim::Person::Press>(messages, {code, 0}), 60000);
    };
  };
  compare("bound: a command started", midi(0x20903c64), keys(static_cast<std::uint16_t>(Code::f20)), rounds);
  compare("bound nowhere", midi(0x20903d64), keys(static_cast<std::uint16_t>(Code::f18)), rounds);

  ::dup2(saved, 2);
  std::fflush(stdout);
  std::_Exit(0);  // the run loop and the command threads are left running
}
