// Every built-in binding that is an edit, track, marker or plugin command, run once through
// the control socket's RUN by the real daemon on the built-in simulated machine, with a fake
// scripting service on the production port: none fails, and each leaves its exact sequence of
// requests (by command number) and the journal line of its last key, menu or button press.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "body_log.hpp"
#include "config/builtin.hpp"
#include "fake_server.hpp"
#include "script.hpp"
#include "support/daemon.hpp"

namespace zimbrel::test {
namespace {

// The replies a row needs, in the order its requests ask for them.
using Replies = std::vector<std::pair<int, const char*>>;
const Replies selection = {{38, "timecode_rate.json"}, {82, "selection_timecode.json"}};
const Replies between = {{38, "timecode_rate.json"},     {82, "selection_timecode.json"},
                         {82, "selection_samples.json"}, {69, "memory_locations.json"},
                         {38, "timecode_rate.json"},     {82, "selection_timecode.json"}};
const Replies markers = {{82, "selection_samples.json"}, {69, "memory_locations.json"}};
const Replies tracks = {{3, "track_list_mixed.json"}};

struct Row {
  Replies replies;
  const char* requests;  // command numbers in order
  const char* journal;   // a line the command leaves, or nullptr
};

const char* const trim_end = "menu.press com.avid.ProTools Edit>Trim Clip>End to Fill Selection";

// clang-format off
const std::map<std::string, Row> expected = {
    {"Minimize All Tracks", {tracks, "3 160 160", "key.post pid=501 code=27 flags=0x1c0000 up"}},
    {"Solo Only Selected Tracks", {tracks, "3 86 86", nullptr}},
    {"Clear All Track Solos", {tracks, "3 86", nullptr}},
    {"Conform Insertion", {{}, "", "key.post pid=501 code=14 flags=0x120000 up"}},
    {"Conform Deletion", {{}, "", "key.post pid=501 code=51 flags=0x0 up"}},
    {"Trim to Backgrounds", {between, "38 82 82 69 81 38 82 81 7", trim_end}},
    {"Trim Start to Backgrounds",
     {between, "38 82 82 69 81 38 82 81 7", "menu.press com.avid.ProTools Edit>Trim Clip>Start to Fill Selection"}},
    {"Trim End to Backgrounds", {between, "38 82 82 69 81 38 82 81 7", trim_end}},
    {"Paste Backgrounds", {between, "38 82 82 69 81 38 82 81 27 7", nullptr}},
    {"Copy Backgrounds", {between, "38 82 82 69 81 38 82 81 21 81 7", nullptr}},
    {"Remove Backgrounds", {between, "38 82 82 69 81 38 82 81 23 81 7 81 7 81", nullptr}},
    {"Crossfade with Automation",
     {selection, "38 82 7 26 81", "menu.press com.avid.ProTools Edit>Automation>Write to All Enabled"}},
    {"Crossfade Adjust", {selection, "38 82 81 7 26 81", trim_end}},
    {"Heal", {selection, "38 82 23 81", "key.post pid=501 code=4 flags=0x100000 up"}},
    {"Trim to Match Selection", {{}, "", trim_end}},
    {"Select to Previous Marker", {markers, "82 69 81", nullptr}},
    {"Select to Next Marker", {markers, "82 69 81", nullptr}},
    {"Select to Previous Marker BG", {markers, "82 69 81", nullptr}},
    {"Select BG", {markers, "82 69 81", nullptr}},
    {"Select to Next Marker BG", {markers, "82 69 81", nullptr}},
    {"Select Between Markers", {markers, "82 69 81", nullptr}},
    {"Go To Next Marker", {markers, "82 69 81", nullptr}},
    {"Go To Previous Marker", {markers, "82 69 81", nullptr}},
    {"Go To Quickmarker 0", {{}, "84", nullptr}},
    {"Go To Quickmarker 1", {{}, "84", nullptr}},
    {"Go To Quickmarker 2", {{}, "84", nullptr}},
    {"Go To Quickmarker 3", {{}, "84", nullptr}},
    {"Update Quickmarker 0", {{{82, "selection_timecode.json"}}, "82 68", nullptr}},
    {"Update Quickmarker 1", {{{82, "selection_timecode.json"}}, "82 68", nullptr}},
    {"Update Quickmarker 2", {{{82, "selection_timecode.json"}}, "82 68", nullptr}},
    {"Update Quickmarker 3", {{{82, "selection_timecode.json"}}, "82 68", nullptr}},
    // An AudioSuite window is open for these two.
    {"Preview Audiosuite", {{}, "", "button.press com.avid.ProTools Audio Suite: D-Verb>Preview Processing"}},
    {"Render Audiosuite", {{}, "", "button.press com.avid.ProTools Audio Suite: D-Verb>Render"}},
    // Pro Tools in front: the bridge plug-ins are opened and analysed.
    {"iZotope RX 11 Connect", {{}, "", "button.press com.avid.ProTools Audio Suite: RX 11 Connect>Analyze"}},
    {"SpectraLayers", {{}, "", "button.press com.avid.ProTools Audio Suite: SpectraLayers Bridge: Edit>Analyze"}},
};
// clang-format on

// Whether a binding is one of the commands tested here.
bool covered(const hotkeys::Hotkey& h) {
  if (!h.command || h.command->value.index() != 0) return false;
  const auto& pt = std::get<0>(h.command->value);
  const auto kind = pt.value.index();
  return kind >= 1 && kind <= 4;  // edit, track, marker, plugin
}

std::string numbers(const std::vector<ptsl_fake::Received>& requests) {
  std::string out;
  for (const auto& r : requests) {
    if (r.fields.command == 70) continue;
    if (!out.empty()) out += ' ';
    out += std::to_string(r.fields.command);
  }
  return out;
}

TEST(BuiltinProToolsCommands, EachRunsThroughTheDaemon) {
  auto server = ptsl_fake::FakeServer::start(31416);
  if (!server) GTEST_SKIP() << "port 31416 is taken on this machine";

  std::vector<std::string> names;
  for (const auto& h : config::builtin_bindings())
    if (covered(h)) names.push_back(*h.name);
  ASSERT_EQ(names.size(), expected.size());

  Daemon d;
  d.start_serving();
  Desktop desktop = d.desktop();
  ASSERT_TRUE(desktop.ok("window com.avid.ProTools Audio Suite: D-Verb"));

  for (const auto& name : names) {
    auto row = expected.find(name);
    ASSERT_NE(row, expected.end()) << name;
    server->reset();
    for (auto [command, file] : row->second.replies) {
      auto answer = ptsl_fake::reply_from_file(std::string(PTSL_FIXTURES) + "/" + file);
      ASSERT_TRUE(answer.has_value()) << file;
      server->add(ptsl_fake::Rule(command, *answer));
    }
    const auto seq = desktop.last_seq();
    ASSERT_EQ(d.request("RUN " + name), "OK\n") << name;
    if (row->second.journal) {
      EXPECT_TRUE(desktop.wait(row->second.journal, 10s, seq)) << name << "\n" << d.program->stderr_text();
    }
    EXPECT_TRUE(eventually([&] { return numbers(server->requests()) == row->second.requests; }, 10s))
        << name << ": " << numbers(server->requests()) << "\n"
        << ptsl_fake::body_log(server->requests(), true) << d.program->stderr_text();
  }
  EXPECT_EQ(d.program->stderr_text().find("cmd failed"), std::string::npos) << d.program->stderr_text();
  d.quit();
}

// Whether a library whose file name contains `name` is mapped into the process.
bool mapped(pid_t pid, std::string_view name) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  std::string line;
  while (std::getline(maps, line))
    if (line.find(name) != std::string::npos) return true;
  return false;
}

// gRPC is loaded with the transport library at the daemon's first request, not at its start.
TEST(BuiltinProToolsCommands, TheTransportLoadsAtTheFirstRequest) {
  auto server = ptsl_fake::FakeServer::start(31416);
  if (!server) GTEST_SKIP() << "port 31416 is taken on this machine";
  auto answer = ptsl_fake::reply_from_file(std::string(PTSL_FIXTURES) + "/track_list_mixed.json");
  ASSERT_TRUE(answer.has_value());
  server->add(ptsl_fake::Rule(3, *answer));

  Daemon d;
  d.start_serving();
  EXPECT_FALSE(mapped(d.program->pid(), "libgrpc"));
  ASSERT_EQ(d.request("RUN Clear All Track Solos"), "OK\n");
  EXPECT_TRUE(eventually([&] { return numbers(server->requests()) == "3 86"; }, 10s)) << d.program->stderr_text();
  EXPECT_TRUE(mapped(d.program->pid(), "libgrpc"));
  d.quit();
}

}  // namespace
}  // namespace zimbrel::test
