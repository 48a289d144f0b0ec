// Megabytes per second of reading a generated "config.json" of 10,000 bindings (about 10 MB):
// our reader (no tree, straight into the bindings) from memory and through the loader from
// disk, and nlohmann/json parsing the same text into its DOM.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/arena.hpp"
#include "config/builtin.hpp"
#include "config/json.hpp"
#include "config/load.hpp"

using namespace zimbrel;

namespace {

constexpr std::size_t binding_count = 10000;
constexpr std::size_t target_bytes = 10'000'000;

// The built-in rows cycled, each name made unique and padded so the file is about 10 MB.
const std::string& document() {
  static const std::string text = [] {
    const auto builtin = config::builtin_bindings();
    std::vector<hotkeys::Hotkey> rows;
    rows.reserve(binding_count);
    for (std::size_t i = 0; i < binding_count; ++i) rows.push_back(builtin[i % builtin.size()]);
    const std::size_t base = config::json::write_hotkeys(rows).size();
    const std::size_t pad = base < target_bytes ? (target_bytes - base) / binding_count : 0;
    for (std::size_t i = 0; i < rows.size(); ++i)
      rows[i].name =
          rows[i].name.value_or("") + " #" + std::to_string(i) + " " + std::string(pad > 12 ? pad - 12 : 0, 'x');
    return config::json::write_hotkeys(rows);
  }();
  return text;
}

void ours_from_memory(benchmark::State& state) {
  const std::string& text = document();
  for (auto _ : state) {
    std::vector<hotkeys::Hotkey> list;
    if (!config::json::read_hotkeys(text, config::file_policy, list)) state.SkipWithError("rejected");
    benchmark::DoNotOptimize(list.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["bindings"] = binding_count;
}

void ours_load_from_disk(benchmark::State& state) {
  const std::string& text = document();
  char tmpl[] = "/tmp/zimbrel-bench-XXXXXX";
  const std::filesystem::path dir = ::mkdtemp(tmpl);
  std::ofstream(dir / "config.json", std::ios::binary) << text;
  // What the loader returns is kept for good (it becomes a registry table), so the rounds
  // are few and fixed.
  base::Arena arena;
  for (auto _ : state) {
    auto r = config::load_bindings(dir.string(), arena, {});
    if (!r || r->size() != binding_count) state.SkipWithError("not loaded");
  }
  std::filesystem::remove_all(dir);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void nlohmann_dom(benchmark::State& state) {
  const std::string& text = document();
  for (auto _ : state) {
    auto doc = nlohmann::json::parse(text);
    benchmark::DoNotOptimize(doc.size());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

}  // namespace

BENCHMARK(ours_from_memory)->Unit(benchmark::kMillisecond);
BENCHMARK(ours_load_from_disk)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(nlohmann_dom)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
