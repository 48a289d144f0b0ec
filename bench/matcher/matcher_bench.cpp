// Time per trigger of `main::run` and of its matching step, on the simulated desktop with its
// default machine (Pro Tools in front, its Edit window focused):
// - the 83 built-in bindings: a trigger that matches nothing (the whole table walked, as `run`
//   does for every unbound key), the first row, a row scoped to Soundminer, the last row;
// - 10,000 generated bindings without application or window filters: nothing matches, or only
//   the last binding does;
// - 10,000 generated bindings with filters: every binding shares the trigger and is scoped to
//   an application that is not in front (each one resolved and compared), or to a window text
//   that the focused window's title lacks (each one a title read), and only the last one passes.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "config/builtin.hpp"
#include "main/registry.hpp"
#include "main/run.hpp"
#include "platform/platform.hpp"
#include "sim/default_fixture.hpp"
#include "sim/desktop.hpp"

namespace {

using namespace zimbrel;
using event_tap::keys::Code;
using event_tap::keys::Modifier;
using hotkeys::Hotkey;
using macos::actions::App;

sim::SimDesktop& desktop() {
  static sim::SimDesktop* desk = [] {
    auto* d = new sim::SimDesktop();
    (void)d->load(sim::default_fixture());
    platform::install(d->ports());
    return d;
  }();
  return *desk;
}

main::Trigger key(Code code, bool cmd = false, bool opt = false, bool ctrl = false, bool shift = false) {
  return main::Trigger{
      event_tap::keys::KeyTrigger{.key = code, .command = cmd, .option = opt, .control = ctrl, .shift = shift}};
}

// The 101 codes in declaration order.
std::vector<Code> all_codes() {
  std::vector<Code> out;
  for (const auto& m : describe::Enum<Code>::members) out.push_back(m.value);
  return out;
}

// 10,000 bindings on every key and modifier combination except the last binding's (keypad
// enter with all four) and the unmatched trigger's (f20 with command alone).
std::vector<Hotkey> generated(bool filtered) {
  static const std::vector<Modifier> mods[] = {{},
                                               {Modifier::cmd},
                                               {Modifier::opt},
                                               {Modifier::ctrl},
                                               {Modifier::shift},
                                               {Modifier::cmd, Modifier::shift},
                                               {Modifier::opt, Modifier::ctrl}};
  std::vector<Hotkey> table;
  table.reserve(10000);
  const auto codes = all_codes();
  for (std::size_t i = 0; table.size() < 9999; ++i) {
    Code code = codes[i % codes.size()];
    const auto& m = mods[(i / codes.size()) % std::size(mods)];
    if (code == Code::f20 && m.size() == 1 && m[0] == Modifier::cmd) continue;
    Hotkey h{.name = "generated " + std::to_string(i), .key = code, .modifiers = m};
    if (filtered) {
      h.apps = std::vector{App::Soundminer, App::Protools};
      h.window = "Edit";
    }
    table.push_back(std::move(h));
  }
  table.push_back(Hotkey{.name = "last", .key = Code::keypad_enter, .modifiers = std::vector{Modifier::hyper}});
  return table;
}

// 10,000 bindings on one trigger, each held back by a filter; the last one is unscoped.
std::vector<Hotkey> shadowed(bool by_app) {
  std::vector<Hotkey> table(
      9999, Hotkey{.name = "scoped", .key = Code::keypad_enter, .modifiers = std::vector{Modifier::hyper}});
  for (auto& h : table) {
    if (by_app)
      h.apps = std::vector{App::Rx, App::Reaper};  // Rx: an installed-version check each time
    else
      h.window = "no such title";
  }
  table.push_back(Hotkey{.name = "last", .key = Code::keypad_enter, .modifiers = std::vector{Modifier::hyper}});
  return table;
}

void per_trigger(benchmark::State& state) { state.SetItemsProcessed(state.iterations()); }

void BM_Run_Builtin_NoMatch(benchmark::State& state) {
  desktop();
  (void)main::set_registry(config::builtin_bindings());
  const auto t = key(Code::f20, true);
  for (auto _ : state) benchmark::DoNotOptimize(main::run(t));
  per_trigger(state);
}
BENCHMARK(BM_Run_Builtin_NoMatch);

void BM_Match_Builtin(benchmark::State& state) {
  desktop();
  const main::Trigger triggers[] = {
      key(Code::w, true, true, false, true),  // row 1
      key(Code::s, false, false, true),       // row 66 (Pro Tools in front), after row 65's app test
      key(Code::u, true, true, true, true),   // row 83
  };
  const auto& t = triggers[state.range(0)];
  const auto table = config::builtin_bindings();
  for (auto _ : state) benchmark::DoNotOptimize(main::match(t, table));
  per_trigger(state);
}
BENCHMARK(BM_Match_Builtin)->Arg(0)->Arg(1)->Arg(2)->ArgNames({"row_1_66_83"});

void BM_Run_Generated_NoMatch(benchmark::State& state) {
  desktop();
  static const auto plain = generated(false);
  static const auto filtered = generated(true);
  (void)main::set_registry(state.range(0) ? filtered : plain);
  const auto t = key(Code::f20, true);
  for (auto _ : state) benchmark::DoNotOptimize(main::run(t));
  per_trigger(state);
  (void)main::set_registry(config::builtin_bindings());
}
BENCHMARK(BM_Run_Generated_NoMatch)->Arg(0)->Arg(1)->ArgNames({"filtered"});

void BM_Match_Generated_Last(benchmark::State& state) {
  desktop();
  static const auto plain = generated(false);
  static const auto filtered = generated(true);
  const auto& table = state.range(0) ? filtered : plain;
  const auto t = key(Code::keypad_enter, true, true, true, true);
  for (auto _ : state) benchmark::DoNotOptimize(main::match(t, table));
  per_trigger(state);
}
BENCHMARK(BM_Match_Generated_Last)->Arg(0)->Arg(1)->ArgNames({"filtered"});

void BM_Match_Shadowed_Last(benchmark::State& state) {
  desktop();
  static const auto by_app = shadowed(true);
  static const auto by_window = shadowed(false);
  const auto& table = state.range(0) ? by_window : by_app;
  const auto t = key(Code::keypad_enter, true, true, true, true);
  for (auto _ : state) benchmark::DoNotOptimize(main::match(t, table));
  per_trigger(state);
}
BENCHMARK(BM_Match_Shadowed_Last)->Arg(0)->Arg(1)->ArgNames({"by_window"})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
