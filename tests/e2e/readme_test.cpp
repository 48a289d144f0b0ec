// The README's tried commands ("Try it", then the simulated desktop's block), run as written
// and in order by bash on a fresh HOME, with the daemon started as scripts/run starts it and
// the tools on the PATH. Each step must leave its mark: a command that did nothing fails.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/daemon.hpp"
#include "support/files.hpp"

namespace fs = std::filesystem;
using namespace zimbrel::test;

namespace {

constexpr std::string_view tried_note = "tests/e2e/readme_test.cpp";

// Every shell block that follows the README's note that it is tested, in order.
std::vector<std::string> tried_blocks() {
  const std::string readme = read_file(ZIMBREL_README);
  std::vector<std::string> blocks;
  for (std::size_t note = readme.find(tried_note); note != std::string::npos;
       note = readme.find(tried_note, note + 1)) {
    const std::size_t open = readme.find("```sh\n", note);
    const std::size_t close = readme.find("```", open + 6);
    if (open == std::string::npos || close == std::string::npos) return {};
    blocks.push_back(readme.substr(open + 6, close - open - 6));
  }
  return blocks;
}

TEST(Readme, TheTriedBlocksWorkAsWrittenInOrderOnAFreshHome) {
  const std::vector<std::string> blocks = tried_blocks();
  ASSERT_EQ(blocks.size(), 2u) << "\"Try it\" and the simulated desktop's block";
  Daemon d(Support::none);
  d.env.erase("ZIMBREL_SIM_SOCKET");  // as a user runs it: the desktop's socket in the support folder
  std::string path;
  for (const char* tool : {ZIMBREL_DESKTOP, ZIMBREL_CONFIG}) path += fs::path(tool).parent_path().string() + ":";
  d.env["PATH"] = path + d.env["PATH"];
  ASSERT_NO_FATAL_FAILURE(d.start());
  ASSERT_TRUE(wait_for_socket(d.socket(), 10s)) << d.program->stderr_text();

  const std::string script = d.home.write_file("try.sh", "set -e\n" + blocks[0] + blocks[1]);
  const std::string out_file = d.home.path() + "/out";
  auto shell = Program::start("/bin/bash", d.env, {script}, out_file);
  ASSERT_TRUE(shell) << shell.error();
  EXPECT_EQ((*shell)->wait_exit(120s), 0) << (*shell)->stderr_text() << read_file(out_file);
  // The block ends with "pick Quit".
  EXPECT_EQ(d.program->wait_exit(10s), 0) << d.program->stderr_text();

  const std::string out = read_file(out_file);
  struct Mark {
    const char* step;
    const char* seen;  // in the script's output
  };
  const Mark marks[] = {
      {"LIST", "Eject All Drives\n"},
      {"SCHEMA", "{\"kind\":\"union\""},
      {"RUN and EXEC", "OK\nOK\n"},
      {"export json", "\"name\": \"Launch Sorvane\""},
      {"Hyper-7", "OK down=swallow"},
      {"the drives ejected", "volume.eject SFX Library"},
      {"Sorvane launched by Hyper-7", "app.launch com.tamberlin.sorvane"},
      {"--help", "requests ("},
      {"Pro Tools in front again", "app.front com.avid.ProTools"},
      {"the status menu", "title=\"Reload Config File\""},
      {"Ctrl-F unbound", "OK down=pass up=pass"},
      {"two taps of Ctrl-U", "OK swallow/pass swallow/pass"},
      {"the second reverb", "window.open com.avid.ProTools Audio Suite: Altiverb 8"},
      {"the secret typed", "hotkey.press id=1"},
      {"the MIDI note", "window.open com.avid.ProTools Audio Suite: DopplerPro"},
      {"the UCS browser open", "title=\"Universal Category System\""},
      {"its rows", "row 0: "},
      {"the CatID copied", "OK\nWOODBrk_\n"},
      {"the hot-key list in front", "ui.window.front zimbrel Hotkeys"},
      {"its rows, one per binding", "rows=83 "},
      {"its first row", "| w | ⌥⇧⌘ | global | Debug info about current window\n"},
  };
  for (const Mark& m : marks)
    EXPECT_NE(out.find(m.seen), std::string::npos) << m.step << ": " << m.seen << " in\n" << out;
  EXPECT_TRUE(fs::is_regular_file(d.home.support_dir() + "/config.json"));
}

}  // namespace
