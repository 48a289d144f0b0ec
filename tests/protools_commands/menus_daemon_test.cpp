// Pro Tools commands as the real daemon runs them: every menu-bar item of the vocabulary pressed
// once through the control socket, and the built-in bindings of the menu, toggle, version-up,
// export and preference kinds run by name against the simulated desktop and a fake scripting
// service on the production port.
#include <gtest/gtest.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

#include "fake_server.hpp"
#include "sim/journal.hpp"
#include "support/daemon.hpp"
#include "support/files.hpp"
#include "vocab/protools/menus/menubar.hpp"

namespace fs = std::filesystem;
using namespace zimbrel::test;
namespace menubar = zimbrel::protools::menus::menubar;
namespace describe = zimbrel::describe;

namespace {

// Journal lines without their sequence numbers.
std::vector<std::string> texts(const std::vector<std::string>& events) {
  // Each event starts with its sequence number and a space, so everything after the first space is
  // kept; an event with no space at all comes through whole, because npos + 1 wraps to 0.
  std::vector<std::string> out;
  for (const auto& e : events) out.push_back(e.substr(e.find(' ') + 1));
  return out;
}

std::size_t count(std::string_view text, std::string_view part) {
  std::size_t n = 0;
  // The search restarts one character after each hit, so overlapping matches count too: "aaa"
  // holds "aa" twice.
  for (auto at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// One menu-bar item, built from the vocabulary's description tables. The tag and member are used
// to build the EXEC command, and the path gives the journal line the press is expected to leave.
struct MenuItem {
  std::string tag;
  std::string member;
  std::string path;  // the titles joined with ">"
};

template <class Item>
void add_items(std::vector<MenuItem>& out, std::string_view tag) {
  // Titles<Item>::paths is read at the same index as the enum member, so the two tables must list
  // items in the same order. For example, the titles {"Options", "Loop Record"} become
  // "Options>Loop Record".
  const auto& members = describe::Enum<Item>::members;
  for (std::size_t i = 0; i < members.size(); ++i) {
    const auto& titles = describe::Titles<Item>::paths[i];
    std::string path;
    for (std::size_t t = 0; t < titles.size(); ++t) path += (t ? ">" : "") + std::string(titles[t]);
    out.push_back({std::string(tag), std::string(members[i].name), path});
  }
}

std::vector<MenuItem> every_menu_bar_item() {
  std::vector<MenuItem> out;
  // The tag indexes follow the union's alternative order: tag 0 goes with File, tag 8 with Window.
  // Reordering either side pairs items with the wrong tag.
  const auto& tags = describe::Union<menubar::Commands>::tags;
  add_items<menubar::File::Item>(out, tags[0]);
  add_items<menubar::Edit::Item>(out, tags[1]);
  add_items<menubar::View::Item>(out, tags[2]);
  add_items<menubar::Track::Item>(out, tags[3]);
  add_items<menubar::Clip::Item>(out, tags[4]);
  add_items<menubar::Event::Item>(out, tags[5]);
  add_items<menubar::Options::Item>(out, tags[6]);
  add_items<menubar::Setup::Item>(out, tags[7]);
  add_items<menubar::Window::Item>(out, tags[8]);
  return out;
}

TEST(ProToolsDaemon, EveryMenuBarItemIsPressedByItsTitlePath) {
  const auto items = every_menu_bar_item();
  // The fixed total makes an item added to or dropped from the vocabulary fail here instead of
  // quietly changing what is covered.
  ASSERT_EQ(items.size(), 492u);
  Daemon d;
  d.start_serving();
  Desktop desktop = d.desktop();
  for (std::size_t i = 0; i < items.size(); ++i) {
    const auto& item = items[i];
    // Every other item with another application in front: Pro Tools is brought forward first.
    const bool other_in_front = i % 2 == 1;
    // On odd items the Finder is made frontmost, so the daemon has to activate Pro Tools before
    // the press. On even items Pro Tools is already in front, and no activation is expected.
    ASSERT_TRUE(desktop.ok(other_in_front ? "front com.apple.finder" : "front com.avid.ProTools"));
    // The sequence number is taken before the request, so only events caused by this item's press
    // are read back.
    const auto seq = desktop.last_seq();
    const std::string command =
        fmt::format(R"({{"protools":{{"menu":{{"menu_bar":{{"{}":{{"item":"{}"}}}}}}}}}})", item.tag, item.member);
    ASSERT_EQ(d.request("EXEC " + command), "OK\n") << command;
    // The title path is escaped the way the journal writes it, so titles with characters that need
    // escaping still match.
    const std::string press = "menu.press com.avid.ProTools " + zimbrel::sim::journal_escape(item.path);
    ASSERT_TRUE(desktop.wait(press, 5s, seq)) << command << "\n" << d.program->stderr_text();
    std::vector<std::string> expected;
    if (other_in_front) expected.push_back("app.activate com.avid.ProTools pid=501 all_windows");
    expected.push_back(press);
    std::vector<std::string> seen;
    // Only activations and menu presses are compared. That makes the check exact: a press alone,
    // or exactly one activation followed by that press.
    for (const auto& line : texts(desktop.events(seq)))
      if (line.starts_with("app.activate") || line.starts_with("menu.press")) seen.push_back(line);
    EXPECT_EQ(seen, expected) << command;
  }
  // After all 492 presses, the daemon's standard error must not contain the word "failed"
  // anywhere.
  EXPECT_EQ(d.program->stderr_text().find("failed"), std::string::npos) << d.program->stderr_text();
  d.quit();
}

// The session the fake service names, in the daemon's home folder.
constexpr const char* kSession = "Sessions/Reel 2/Reel2_04_ED.ptx";

TEST(ProToolsDaemon, BuiltInBindingsOfTheseKindsRunByName) {
  // The daemon is expected to reach its scripting service on 31416, so the fake has to sit on that
  // exact port. The test is skipped rather than failed when the port is busy.
  auto service = ptsl_fake::FakeServer::start(31416);
  if (!service) GTEST_SKIP() << "port 31416 is taken on this machine";
  Daemon d;
  // A real session file is written so that the version-up row has something to move into zOLD. The
  // reply to command 43 points at this file's path.
  const std::string session = d.home.write_file(kSession, "old session");
  const std::string folder = fs::path(session).parent_path().string();
  service->add(
      ptsl_fake::Rule(43, ptsl_fake::reply(3, nlohmann::json{{"session_path", {{"path", session}}}}.dump()), true));
  // The second-selected track list is what makes the final Rename item target the "FX 1" name
  // button.
  auto tracks = ptsl_fake::reply_from_file(std::string(PTSL_FIXTURES) + "/track_list_second_selected.json");
  ASSERT_TRUE(tracks);
  service->add(ptsl_fake::Rule(3, *tracks, true));
  d.start_serving();
  Desktop desktop = d.desktop();
  auto reaper = desktop.request("launch com.cockos.reaper");
  ASSERT_TRUE(reaper.starts_with("OK pid=")) << reaper;
  // The launch reply looks like "OK pid=612\n", so the text from index 7 up to the line end is the
  // pid: here "612".
  const std::string reaper_pid = reaper.substr(7, reaper.find('\n') - 7);
  ASSERT_TRUE(desktop.ok("launch com.soundminer.v7"));

  struct Row {
    const char* name;
    std::string journal;  // a journal line it leaves ("" : none looked for)
    std::string written;  // text it writes on standard error ("" : none looked for)
  };
  const Row rows[] = {
      {"Dump Pro Tools AX tree", "", "=== AX tree: com.avid.ProTools (pid 501) ===\n"},
      {"Dump Pro Tools AX tree (delayed, catch popup)", "", "=== end AX tree ===\n"},
      {"Find Track options popup (id=opts)", "", "ax_find_by_id: 'opts' not found\n"},
      {"Probe element under mouse", "", "ax_probe_mouse @(720,450)"},
      {"Grid Value: 1 frame", "popup.press com.avid.ProTools Valu(1 frame) 1 frame", ""},
      {"Nudge Value: 1 frame", "popup.press com.avid.ProTools sta0(1 frame) 1 frame", ""},
      {"Verify menu triggers", "", "[Grid Value] id=Valu per_track=false: ax_find_by_id: 'Valu' -> "},
      {"Set Preferences to Velt Favorites", "popup.press com.avid.ProTools sta0(1 frame) 1/2 frame", ""},
      {"Clip menu: Sort by Descending", "popup.press com.avid.ProTools ARlc Sort by>Descending", ""},
      {"Relink Menu", "menu.press com.avid.ProTools Window>Workspaces>Relink", ""},
      {"Pro Tools Version Up Session", "", ""},
      {"Export Selection", "button.press com.avid.ProTools Save Copy In...>OK", ""},
      {"Export Selection with Copy", "checkbox.press com.avid.ProTools Save Copy In...>Audio Files value=1", ""},
      {"Toggle Protools/Soundminer", "app.activate com.soundminer.v7", ""},
      {"Toggle Protools/Reaper", "key.post pid=" + reaper_pid + " code=30 flags=0x1c0000 up", ""},
  };
  // Each row starts with Pro Tools in front. The journal position, the service's request count and
  // the earlier stderr count are captured before the run, so each check only sees this row's
  // effects.
  for (const auto& row : rows) {
    ASSERT_TRUE(desktop.ok("front com.avid.ProTools"));
    const auto seq = desktop.last_seq();
    const std::size_t requests = service->request_count();
    // The dumps write the same lines on every run, so the count is taken before the run, and the
    // check below waits for the count to rise rather than for the text to appear.
    const std::size_t written_before = row.written.empty() ? 0 : count(d.program->stderr_text(), row.written);
    ASSERT_EQ(d.request(std::string("RUN ") + row.name), "OK\n") << row.name;
    if (!row.journal.empty()) {
      EXPECT_TRUE(desktop.wait(row.journal, 10s, seq)) << row.name;
    }
    if (!row.written.empty()) {
      // Written once more than before this run (the dumps write the same lines each time).
      EXPECT_TRUE(eventually([&] { return count(d.program->stderr_text(), row.written) > written_before; }, 10s))
          << row.name;
    }
    if (std::string_view(row.name) == "Pro Tools Version Up Session") {
      // The version-up is only known to be finished once the old session shows up in zOLD. The
      // request list and the removal of the original are checked after that.
      ASSERT_TRUE(eventually([&] { return fs::exists(folder + "/zOLD/Reel2_04_ED.ptx"); }, 10s)) << row.name;
      std::vector<std::string> bodies;
      for (const auto& r : service->requests())
        if (r.seq > requests && r.fields.command != 70)
          bodies.push_back(std::to_string(r.fields.command) + " " + r.fields.body);
      EXPECT_EQ(bodies, (std::vector<std::string>{
                            "18 {}", "43 {}",
                            R"(19 {"session_name":"Reel2_05_Velt","session_location":")" + folder + R"(/"})"}));
      EXPECT_FALSE(fs::exists(session));
    }
  }
  // The per-track list takes the name of the first selected track from the service's reply.
  const auto seq = desktop.last_seq();
  // This runs after every row. Its journal position is taken fresh, so only this Rename press is
  // waited for.
  ASSERT_EQ(d.request(R"(EXEC {"protools":{"menu":{"track_name":{"item":"Rename"}}}})"), "OK\n");
  EXPECT_TRUE(desktop.wait("popup.press com.avid.ProTools name(FX 1) Rename...", 10s, seq));
  EXPECT_EQ(d.program->stderr_text().find("failed"), std::string::npos) << d.program->stderr_text();
  d.quit();
}

}  // namespace
