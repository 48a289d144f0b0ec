// Time per trigger of the matcher on the simulated desktop's default machine (Pro Tools in
// front, its Edit window focused), on the 83 built-in bindings and on generated tables of
// 1,000, 10,000 and 100,000 bindings spread like the built-ins: the built-in rows first, then
// rows cycling the built-ins' scopes and commands over every key code, flag set and MIDI note
// (one trigger, f20 with command, left unbound). Beside them, the floor: one hash lookup per
// event in a map of the same size. Cases:
// - miss: `main::run` on the unbound trigger (the registry read, the lookup, nothing else);
// - hit: the matching step for the first, the 66th (behind a row scoped to another
//   application) and the last built-in row;
// - shadowed: 10,000 bindings on one trigger held back by an application list or a window
//   text, the last one unscoped (each application and the title read once per trigger).
// Goals: a miss within 10 ns at every size; a hit at 10,000 within 1.5 times the hit at 83,
// at 100,000 within 2 times.
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/rounds.hpp"
#include "config/builtin.hpp"
#include "main/registry.hpp"
#include "main/run.hpp"
#include "platform/platform.hpp"
#include "sim/default_fixture.hpp"
#include "sim/desktop.hpp"

namespace {

using namespace zimbrel;
using event_tap::keys::Code;
using hotkeys::Hotkey;
using macos::actions::App;

void install_desktop() {
  static sim::SimDesktop* desk = [] {
    auto* d = new sim::SimDesktop();
    (void)d->load(sim::default_fixture());
    platform::install(d->ports());
    return d;
  }();
  (void)desk;
}

main::Trigger key(Code code, bool cmd = false, bool opt = false, bool ctrl = false, bool shift = false) {
  return main::Trigger{
      event_tap::keys::KeyTrigger{.key = code, .command = cmd, .option = opt, .control = ctrl, .shift = shift}};
}

std::vector<event_tap::keys::Modifier> modifiers_of(unsigned bits) {
  using event_tap::keys::Modifier;
  std::vector<Modifier> out;
  if (bits & 1) out.push_back(Modifier::cmd);
  if (bits & 2) out.push_back(Modifier::opt);
  if (bits & 4) out.push_back(Modifier::ctrl);
  if (bits & 8) out.push_back(Modifier::shift);
  return out;
}

// The built-in rows, then rows that take the built-ins' scopes and commands in turn, on every
// key and flag set and every MIDI note in turn.
std::vector<Hotkey> spread(std::size_t size) {
  const auto builtin = config::builtin_bindings();
  std::vector<Hotkey> table(builtin.begin(), builtin.end());
  table.reserve(size);
  std::vector<Code> codes;
  for (const auto& m : describe::Enum<Code>::members) codes.push_back(m.value);
  for (std::size_t i = 0; table.size() < size; ++i) {
    Hotkey h = builtin[i % builtin.size()];
    h.name = "generated " + std::to_string(i);
    h.key.reset();
    h.modifiers.reset();
    h.midi.reset();
    if (i % 4 == 3) {
      h.midi = event_tap::midi::MidiTrigger{.msg = static_cast<event_tap::midi::Msg>(i / 4 % 3),
                                            .note = static_cast<std::uint8_t>(i / 12 % 128)};
    } else {
      const Code code = codes[i % codes.size()];
      const unsigned bits = static_cast<unsigned>(i / codes.size() % 16);
      if (code == Code::f20 && bits == 1) continue;
      h.key = code;
      h.modifiers = modifiers_of(bits);
    }
    table.push_back(std::move(h));
  }
  return table;
}

// 10,000 bindings on one trigger, each held back by a filter; the last one is unscoped.
std::vector<Hotkey> shadowed(bool by_app) {
  const Hotkey unscoped{.name = "last", .key = Code::keypad_enter, .modifiers = modifiers_of(15)};
  std::vector<Hotkey> table(9999, unscoped);
  for (auto& h : table) {
    if (by_app)
      h.apps = std::vector{App::Rx, App::Reaper};  // Rx: an installed-version check
    else
      h.window = "no such title";
  }
  table.push_back(unscoped);
  return table;
}

// Nanoseconds per call of `body`, over a batch long enough to time.
template <class Body>
double ns_per_call(Body body) {
  constexpr int batch = 20000;
  return bench::seconds([&] {
           for (int i = 0; i < batch; ++i) body();
         }) *
         1e9 / batch;
}

volatile std::uintptr_t sink;

}  // namespace

int main(int argc, char** argv) {
  const int rounds = bench::rounds_argument(argc, argv, 21);
  install_desktop();
  const main::Trigger miss = key(Code::f20, true);
  const main::Trigger hits[] = {
      key(Code::w, true, true, false, true),  // row 1
      key(Code::s, false, false, true),       // row 66, behind row 65 scoped to Soundminer
      key(Code::u, true, true, true, true),   // row 83
  };
  const char* hit_names[] = {"row 1", "row 66", "row 83"};
  const std::size_t sizes[] = {83, 1000, 10000, 100000};

  bench::Rounds r;
  for (std::size_t size : sizes) {
    auto table = std::make_shared<const main::Table>(spread(size));
    const std::string n = std::to_string(size);
    r.add("miss " + n, [table, &miss] {
      (void)main::set_registry(table->bindings());
      const double ns = ns_per_call([&] { sink = main::run(miss); });
      return ns;
    });
    for (std::size_t h = 0; h < std::size(hits); ++h)
      r.add(std::string(hit_names[h]) + " " + n, [table, t = hits[h]] {
        return ns_per_call([&] { sink = reinterpret_cast<std::uintptr_t>(main::match(t, *table)); });
      });
    auto map = std::make_shared<std::unordered_map<std::uint32_t, std::uint32_t>>();
    for (std::uint32_t i = 0; i < size; ++i) map->emplace(i * 2654435761u, i);
    r.add("hash " + n, [map, size] {
      std::uint32_t i = 0;
      return ns_per_call([&] {
        auto it = map->find((i++ % size) * 2654435761u);
        sink = it == map->end() ? 0 : it->second;
      });
    });
  }
  auto by_app = std::make_shared<const main::Table>(shadowed(true));
  auto by_window = std::make_shared<const main::Table>(shadowed(false));
  const main::Trigger shadow = key(Code::keypad_enter, true, true, true, true);
  r.add("shadowed by application", [by_app, &shadow] {
    return ns_per_call([&] { sink = reinterpret_cast<std::uintptr_t>(main::match(shadow, *by_app)); });
  });
  r.add("shadowed by window title", [by_window, &shadow] {
    return ns_per_call([&] { sink = reinterpret_cast<std::uintptr_t>(main::match(shadow, *by_window)); });
  });
  r.run(rounds);
  (void)main::set_registry(config::builtin_bindings());

  std::printf("matcher: medians of %d alternating rounds, ns per trigger\n", rounds);
  std::printf("%-9s %10s %10s %10s %10s %10s   %s\n", "bindings", "miss", "row 1", "row 66", "row 83", "hash",
              "ratio to 83 (miss, row 1, row 66, row 83)");
  for (std::size_t size : sizes) {
    const std::string n = std::to_string(size);
    auto at = [&](const char* what, std::size_t s) { return r.median_of(std::string(what) + " " + std::to_string(s)); };
    std::printf("%-9zu %10.1f %10.1f %10.1f %10.1f %10.1f   %.2f %.2f %.2f %.2f\n", size, at("miss", size),
                at("row 1", size), at("row 66", size), at("row 83", size), at("hash", size),
                at("miss", size) / at("miss", 83), at("row 1", size) / at("row 1", 83),
                at("row 66", size) / at("row 66", 83), at("row 83", size) / at("row 83", 83));
  }
  std::printf("shadowed, 10,000 bindings on one trigger: by application %.1f us, by window title %.1f us\n",
              r.median_of("shadowed by application") / 1000, r.median_of("shadowed by window title") / 1000);
  std::printf("goals: miss <= 10 ns at every size; hit at 10,000 <= 1.5x and at 100,000 <= 2x the hit at 83\n");
}
