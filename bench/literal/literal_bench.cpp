// Megabytes per second of reading a generated "config.zon" of 10,000 bindings (the built-in
// rows cycled, each with its own name): the whole reader (parse and typed reading), the parse
// alone, and the JSON reader on the same bindings written in the JSON form. Each benchmark
// reports its own text's size, so the two notations compare by bindings per second as well.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "config/builtin.hpp"
#include "config/json.hpp"
#include "config/literal/document.hpp"
#include "config/literal/read_hotkeys.hpp"
#include "config/literal_form.hpp"

using namespace zimbrel;

namespace {

constexpr std::size_t binding_count = 10000;

const std::vector<hotkeys::Hotkey>& bindings() {
  static const std::vector<hotkeys::Hotkey> rows = [] {
    const auto builtin = config::builtin_bindings();
    std::vector<hotkeys::Hotkey> out;
    out.reserve(binding_count);
    for (std::size_t i = 0; i < binding_count; ++i) {
      out.push_back(builtin[i % builtin.size()]);
      out.back().name = out.back().name.value_or("") + " #" + std::to_string(i);
    }
    return out;
  }();
  return rows;
}

const std::string& zon_text() {
  static const std::string text = config::literal_writer::write_hotkeys(bindings());
  return text;
}

const std::string& json_text() {
  static const std::string text = config::json::write_hotkeys(bindings());
  return text;
}

void report(benchmark::State& state, const std::string& text) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["bindings/s"] =
      benchmark::Counter(static_cast<double>(state.iterations() * binding_count), benchmark::Counter::kIsRate);
  state.counters["text_MB"] = static_cast<double>(text.size()) / 1e6;
}

void zon_read(benchmark::State& state) {
  const std::string& text = zon_text();
  for (auto _ : state) {
    std::vector<hotkeys::Hotkey> list;
    if (!config::literal::read_hotkeys(text, config::literal::Options{}, list)) state.SkipWithError("rejected");
    benchmark::DoNotOptimize(list.data());
  }
  report(state, text);
}

void zon_parse_only(benchmark::State& state) {
  const std::string& text = zon_text();
  for (auto _ : state) {
    config::literal::Document doc;
    if (!config::literal::parse_document(text, doc)) state.SkipWithError("rejected");
    benchmark::DoNotOptimize(&doc);
  }
  report(state, text);
}

void json_read(benchmark::State& state) {
  const std::string& text = json_text();
  for (auto _ : state) {
    std::vector<hotkeys::Hotkey> list;
    if (!config::json::read_hotkeys(text, config::file_policy, list)) state.SkipWithError("rejected");
    benchmark::DoNotOptimize(list.data());
  }
  report(state, text);
}

}  // namespace

BENCHMARK(zon_read)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(zon_parse_only)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(json_read)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
