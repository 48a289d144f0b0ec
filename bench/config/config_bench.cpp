// Reading a realistic configuration (bindings of every kind, bench/common/config_text.hpp) of
// 100 KB, 10 MB and 50 MB: our JSON reader (no tree, straight into the bindings), our reader of
// the same bindings as "config.zon", and nlohmann/json parsing the JSON text into its DOM. Each
// reads the text in memory; time as the median of alternating rounds, and peak memory (the
// growth of the process's peak resident set while reading, measured in a child process).
// Goals: JSON at least 2x as fast as nlohmann on 10 MB; "config.zon" within 2x of JSON.
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "common/config_text.hpp"
#include "common/rounds.hpp"
#include "config/json.hpp"
#include "config/literal/read_hotkeys.hpp"
#include "config/literal_form.hpp"
#include "support/support.hpp"

using namespace zimbrel;

namespace {

// The growth of the peak resident set while `body` runs, in a child process: MiB.
double peak_growth_mib(const std::function<void()>& body) {
  int fds[2];
  if (::pipe(fds) != 0) return -1;
  const pid_t child = ::fork();
  if (child == 0) {
    ::malloc_trim(0);                    // freed heap memory no longer counts
    (void)test::reset_peak(::getpid());  // the peak starts again from here
    const double before = test::peak_resident_mib(::getpid());
    body();
    const double growth = test::peak_resident_mib(::getpid()) - before;
    (void)!::write(fds[1], &growth, sizeof growth);
    ::_exit(0);
  }
  ::close(fds[1]);
  double growth = -1;
  if (::read(fds[0], &growth, sizeof growth) != sizeof growth) growth = -1;
  ::close(fds[0]);
  ::waitpid(child, nullptr, 0);
  return growth;
}

struct Sized {
  const char* label;
  std::string json;
  std::string zon;
};

}  // namespace

int main(int argc, char** argv) {
  const int rounds = bench::rounds_argument(argc, argv, 5);
  std::vector<Sized> texts;
  for (auto [label, bytes] : {std::pair{"100 KB", 100'000}, {"10 MB", 10'000'000}, {"50 MB", 50'000'000}}) {
    Sized s{label, bench::realistic_json(static_cast<std::size_t>(bytes)), {}};
    auto bindings = config::json::read_hotkeys(s.json);
    if (!bindings) return 1;
    s.zon = config::literal_writer::write_hotkeys(*bindings);
    texts.push_back(std::move(s));
  }

  auto ours_json = [](const std::string& text) {
    std::vector<hotkeys::Hotkey> list;
    if (!config::json::read_hotkeys(text, config::file_policy, list)) std::abort();
  };
  auto ours_zon = [](const std::string& text) {
    std::vector<hotkeys::Hotkey> list;
    if (!config::literal::read_hotkeys(text, config::literal::Options{}, list)) std::abort();
  };
  auto nlohmann_dom = [](const std::string& text) {
    auto doc = nlohmann::json::parse(text);
    if (doc.empty()) std::abort();
  };

  bench::Rounds r;
  for (const Sized& s : texts) {
    const std::string l = s.label;
    r.add("json " + l, [&] { return bench::seconds([&] { ours_json(s.json); }) * 1e3; });
    r.add("zon " + l, [&] { return bench::seconds([&] { ours_zon(s.zon); }) * 1e3; });
    r.add("nlohmann " + l, [&] { return bench::seconds([&] { nlohmann_dom(s.json); }) * 1e3; });
  }
  r.run(rounds);

  std::printf("reading the configuration: medians of %d alternating rounds; peak = growth of peak RSS\n", rounds);
  std::printf("%-7s %9s | %9s %9s | %9s %9s | %11s %9s | %10s %10s\n", "size", "bindings", "json ms", "peak MB",
              "zon ms", "peak MB", "nlohmann ms", "peak MB", "nl / json", "zon / json");
  for (const Sized& s : texts) {
    const std::string l = s.label;
    const double json = r.median_of("json " + l), zon = r.median_of("zon " + l), nl = r.median_of("nlohmann " + l);
    const std::size_t count = config::json::read_hotkeys(s.json)->size();
    std::printf("%-7s %9zu | %9.2f %9.1f | %9.2f %9.1f | %11.2f %9.1f | %10.2f %10.2f\n", s.label, count, json,
                peak_growth_mib([&] { ours_json(s.json); }), zon, peak_growth_mib([&] { ours_zon(s.zon); }), nl,
                peak_growth_mib([&] { nlohmann_dom(s.json); }), nl / json, zon / json);
  }
  std::printf("goals: nlohmann / json >= 2 on 10 MB; zon / json <= 2\n");
}
