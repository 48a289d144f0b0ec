// Megabytes per second of reading a 1 MB get_memory_locations reply and a 1 MB
// get_track_list reply as their users do (the raw scanners over every object: the start
// and ruler of each memory location, the six strings of each track), beside nlohmann/json
// parsing the same text into its DOM. After the Google Benchmark runs, the two are timed in
// alternating rounds and the medians' ratio is printed (ours over the DOM parse).
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ptsl/raw_scan.hpp"

using namespace zimbrel;

namespace {

constexpr std::size_t target_bytes = 1'000'000;

// Objects shaped like the service's, numbered, until the reply holds about 1 MB.
std::string reply(std::string_view array, std::string (*object)(std::size_t)) {
  std::string text = fmt::format("{{\"{}\":[", array);
  for (std::size_t i = 0; text.size() < target_bytes; ++i) {
    if (i > 0) text += ',';
    text += object(i);
  }
  text += "],\"pagination_response\":{\"total\":0,\"offset\":0,\"limit\":0}}";
  return text;
}

std::string memory_location(std::size_t i) {
  return fmt::format(
      R"({{"number":{0},"name":"Marker {0}","start_time":"{1}","end_time":"{1}","time_properties":"TProperties_Marker",)"
      R"("reference":"MLReference_Absolute","general_properties":{{"zoom_settings":false,"pre_post_roll_times":false,)"
      R"("track_visibility":false,"track_heights":false,"group_enables":false,"window_configuration":false,)"
      R"("window_configuration_index":1,"venue_snapshot_index":1}},"comments":"scene {0}","color_index":{2},)"
      R"("location":"MarkerLocation_MainRuler","track_name":"{3}"}})",
      i, i * 48000, 1 + i % 16, i % 3 == 0 ? "BG" : "");
}

std::string track(std::size_t i) {
  return fmt::format(
      R"({{"name":"Track {0}","type":"TT_Audio","format":"TF_Mono","timebase":"TTB_Samples",)"
      R"("id":"{{00000000-2a000000-5ef1a1c4-{0:08x}}}","index":{0},"color":"#ff6666","track_attributes":{{)"
      R"("is_inactive":"TAState_None","is_hidden":"TAState_None","is_selected":"{1}","contains_clips":true,)"
      R"("contains_automation":false,"is_soloed":"TAState_None","is_muted":"TAState_None"}},"height":"{2}",)"
      R"("id_compressed":"","parent_folder_id":"","parent_folder_name":""}})",
      i, i % 2 ? "TAState_Set" : "TAState_None", 50 + i % 200);
}

const std::string& memory_locations() {
  static const std::string text = reply("memory_locations", memory_location);
  return text;
}
const std::string& track_list() {
  static const std::string text = reply("track_list", track);
  return text;
}

// What marker navigation reads of each memory location.
std::size_t scan_memory_locations(std::string_view text) {
  std::size_t n = 0;
  for (auto it = ptsl::json::objects(text, "memory_locations"); it.next();) {
    if (it.getString("track_name") == std::string_view("BG")) ++n;
    if (auto s = it.getString("start_time")) n += s->size();
  }
  return n;
}

// What the track commands read of each track.
std::size_t scan_track_list(std::string_view text) {
  std::size_t n = 0;
  for (auto it = ptsl::json::objects(text, "track_list"); it.next();)
    for (auto key : {"id", "name", "type", "is_selected", "is_hidden", "height"})
      if (auto s = it.getString(key)) n += s->size();
  return n;
}

std::size_t dom(std::string_view text) { return nlohmann::json::parse(text).size(); }

void run(benchmark::State& state, const std::string& text, std::size_t (*read)(std::string_view)) {
  for (auto _ : state) benchmark::DoNotOptimize(read(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void memory_locations_ours(benchmark::State& s) { run(s, memory_locations(), scan_memory_locations); }
void memory_locations_nlohmann_dom(benchmark::State& s) { run(s, memory_locations(), dom); }
void track_list_ours(benchmark::State& s) { run(s, track_list(), scan_track_list); }
void track_list_nlohmann_dom(benchmark::State& s) { run(s, track_list(), dom); }

// MB/s of one reading of the text.
double rate(const std::string& text, std::size_t (*read)(std::string_view)) {
  const auto start = std::chrono::steady_clock::now();
  benchmark::DoNotOptimize(read(text));
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  return static_cast<double>(text.size()) / 1e6 / took.count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void compare(const char* what, const std::string& text, std::size_t (*ours)(std::string_view)) {
  constexpr int rounds = 41;
  std::vector<double> a, b;
  for (int r = 0; r < rounds; ++r) {
    a.push_back(rate(text, ours));
    b.push_back(rate(text, dom));
  }
  std::printf("%s (%zu bytes): ours %.0f MB/s, nlohmann DOM %.0f MB/s, ratio %.2f (medians of %d alternating rounds)\n",
              what, text.size(), median(a), median(b), median(a) / median(b), rounds);
}

}  // namespace

BENCHMARK(memory_locations_ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(memory_locations_nlohmann_dom)->Unit(benchmark::kMicrosecond);
BENCHMARK(track_list_ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(track_list_nlohmann_dom)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  compare("get_memory_locations", memory_locations(), scan_memory_locations);
  compare("get_track_list", track_list(), scan_track_list);
  return 0;
}
