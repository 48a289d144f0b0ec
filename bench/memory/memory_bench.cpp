// Resident memory of the daemon against its idle size: after 2,000 shows of the hot-key list,
// after 500 shows of it over 3,000 bindings with long names, after 1,500 shows of the UCS
// browser alternating English and French (each show waited for until the window is in front,
// so they run one after the other; the time each took on average, too), during and after a
// burst of 1,000 `ucs` commands sent at once, after 100 runs of "Set Preferences to Velt
// Favorites" (six popups each), over a mixed load (every 50 ms a "RUN" of a built-in, a key
// press and a MIDI note; every 100 ms a reload, a French UCS show and a hot-key-list show)
// sampled every tenth of its length, through floods of shows (16 s of UCS shows alternating
// English and French against the goal of +64 MB at the height and +8 MB 5 s after, or of
// hot-key-list shows over the 3,000 long-named bindings against +64 MB and +16 MB, from 4
// clients as fast as the daemon answers): their height and their figure 5 s after, and through
// a burst of reloads of a 3 MB configuration from 8 clients for 5 s with one UCS show every
// 20 ms going on (the trickle): its height and its figure 5 s and 10 s after, the trickle still
// running, against the goal of +24 MB 5 s after. Each case starts a daemon of its own; its idle
// size is taken once it serves, and its last figure once its worker threads have gone idle and
// ended. The first argument is the mixed load's length in seconds (60 by default, 600 for the
// ten-minute run); the next ones, when given, name the cases to run (hotkeys, hotkeys-long,
// ucs, burst, velt, mixed, flood-ucs, flood-hotkeys, trickle).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/config_text.hpp"
#include "common/serving_daemon.hpp"
#include "support/support.hpp"

using namespace std::chrono_literals;
namespace test = zimbrel::test;

namespace {

// Long enough for every worker thread to pass its idle limit and end.
constexpr auto settle = 12s;

// A daemon on a home of its own, serving, with its idle size.
struct Daemon : zimbrel::bench::ServingDaemon {
  double idle = 0;

  // On the built-in bindings, or on `config` (config.json) when given.
  explicit Daemon(const std::string& config = {}) : ServingDaemon(config) {
    std::this_thread::sleep_for(1s);
    idle = rss();
  }

  double rss() {
    (void)program->stderr_text();  // keeps the daemon's standard error from filling its pipe
    return test::resident_mib(program->pid());
  }
  bool request(std::string_view line) const {
    auto reply = test::send_line(home.daemon_socket(), line, 10s);
    return reply && *reply == "OK\n";
  }
  // Sends `line` and waits for the journal line its command ends with.
  void request_until(std::string_view line, std::string_view marker) {
    const std::uint64_t since = desktop().last_seq();
    if (!request(line) || !desktop().wait(marker, 10s, since)) std::fprintf(stderr, "no \"%s\"\n", marker.data());
  }
  // The resident set once the worker threads have ended.
  double settled() {
    std::this_thread::sleep_for(settle);
    return rss();
  }
};

void print(const char* what, double mb, double idle) {
  std::printf("  %-44s %7.1f MB  %+7.1f MB  %5.2fx idle\n", what, mb, mb - idle, mb / idle);
}

constexpr std::string_view show_hotkeys = R"(EXEC {"macos":{"command":"show_hotkeys"}})";
constexpr std::string_view hotkeys_shown = "ui.window.front zimbrel Hotkeys";
constexpr std::string_view ucs_shown = "ui.window.front Universal Category System";
std::string ucs_in(std::string_view language) {
  return R"(EXEC {"ucs":{"language":")" + std::string(language) + "\"}}";
}

constexpr std::string_view korean_flag = R"(title="🇰🇷")";

// Waits until the desktop's "view" of the window titled `title` contains `text`.
bool window_shows(const Daemon& d, std::string_view title, std::string_view text,
                  std::chrono::milliseconds bound = 120s) {
  test::Desktop desk = d.desktop();
  const std::string view = "view " + std::string(title);
  return test::eventually([&] { return desk.request(view).find(text) != std::string::npos; }, bound, 20ms);
}

// `count` requests one after the other, each waited for until the journal shows `marker`; the
// resident set after the first `midway` and after all, and the time a request took on average
// from its sending to its marker (without the readings of the resident set).
void one_by_one(const char* what, int count, int midway, const std::function<std::string(int)>& line,
                std::string_view marker, const std::string& config = {}) {
  Daemon d(config);
  std::printf("%s (idle %.1f MB)\n", what, d.idle);
  std::chrono::steady_clock::duration took{};
  for (int i = 1; i <= count; ++i) {
    const auto sent = std::chrono::steady_clock::now();
    d.request_until(line(i), marker);
    took += std::chrono::steady_clock::now() - sent;
    if (i == midway) print(("after " + std::to_string(midway)).c_str(), d.rss(), d.idle);
  }
  print(("after " + std::to_string(count)).c_str(), d.rss(), d.idle);
  std::printf("  %.2f ms a request, sent to shown\n", std::chrono::duration<double, std::milli>(took).count() / count);
  print("settled", d.settled(), d.idle);
}

void burst() {
  Daemon d;
  std::printf("a burst of 1,000 ucs commands at once (idle %.1f MB)\n", d.idle);
  constexpr int clients = 100;
  std::atomic<int> answered{0};
  std::vector<std::thread> threads;
  for (int c = 0; c < clients; ++c) {
    threads.emplace_back([&] {
      for (int i = 0; i < 1000 / clients; ++i) answered += d.request(ucs_in("french")) ? 1 : 0;
    });
  }
  for (auto& t : threads) t.join();
  const auto sent = std::chrono::steady_clock::now();
  print(("all " + std::to_string(answered.load()) + " answered").c_str(), d.rss(), d.idle);
  // A show still waiting for the main thread gives way to a later one: the burst is over when
  // one more request, in another language, has been shown.
  const bool last = d.request(ucs_in("korean")) && window_shows(d, "Universal Category System", korean_flag);
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
  std::printf("  (the request after them shown%s %.1f s after the last answer)\n", last ? "" : " NOT", took);
  std::this_thread::sleep_for(1s);
  print("1 s after it was shown", d.rss(), d.idle);
  print("settled", d.settled(), d.idle);
}

void mixed(int seconds) {
  Daemon d;
  std::printf("mixed load for %d s (idle %.1f MB)\n", seconds, d.idle);
  const auto begin = std::chrono::steady_clock::now();
  const auto end = begin + std::chrono::seconds(seconds);
  const auto sample = std::chrono::milliseconds(seconds * 100);
  auto next_sample = begin + sample;
  test::Desktop desk = d.desktop();
  for (int tick = 0;; ++tick) {
    const auto at = begin + tick * 50ms;
    if (at >= end) break;
    std::this_thread::sleep_until(at);
    (void)d.request("RUN Grid Value: 1 frame");
    (void)desk.request("key a");
    (void)desk.request("midi Pad 0x20903c64");
    if (tick % 2 == 0) {
      (void)d.request(R"(EXEC {"config":"Reload"})");
      (void)d.request(ucs_in("french"));
      (void)d.request(show_hotkeys);
    }
    if (std::chrono::steady_clock::now() >= next_sample) {
      const auto s = std::chrono::duration_cast<std::chrono::seconds>(next_sample - begin).count();
      print(("at " + std::to_string(s) + " s").c_str(), d.rss(), d.idle);
      next_sample += sample;
    }
  }
  print("at the end", d.rss(), d.idle);
  print("settled", d.settled(), d.idle);
}

// A flood of `line(i)` from 4 clients, as fast as the daemon answers, for 16 s, on a daemon
// started on `config` (the built-in bindings when empty); then `last` (sent once `before_last`
// has done its part), whose window the desktop's "view" of `title` shows when it contains
// `shown`. The resident set is sampled every 50 ms for the height; the goal 5 s after the flood
// is `after_goal` MB over idle.
void flood(const char* what, const std::string& config, double after_goal, const std::function<std::string(int)>& line,
           const std::function<void(Daemon&)>& before_last, std::string_view last, std::string_view title,
           std::string_view shown) {
  Daemon d(config);
  std::printf("%s (idle %.1f MB; goal: height < +64 MB, 5 s after < +%.0f MB)\n", what, d.idle, after_goal);
  constexpr int clients = 4;
  constexpr auto length = 16s;
  std::atomic<bool> flooding{true};
  std::atomic<int> answered{0}, unanswered{0};
  std::atomic<double> height{d.idle};
  std::thread sampler([&] {
    while (flooding) {
      height = std::max(height.load(), d.rss());  // which also reads what the daemon says
      std::this_thread::sleep_for(50ms);
    }
  });
  const auto end = std::chrono::steady_clock::now() + length;
  std::vector<std::thread> threads;
  for (int c = 0; c < clients; ++c) {
    threads.emplace_back([&] {
      for (int i = 0; std::chrono::steady_clock::now() < end; ++i) (d.request(line(i)) ? answered : unanswered) += 1;
    });
  }
  for (auto& t : threads) t.join();
  const auto ended = std::chrono::steady_clock::now();
  flooding = false;
  sampler.join();
  height = std::max(height.load(), d.rss());
  std::printf("  %d answered OK, %d not\n", answered.load(), unanswered.load());
  print("height", height, d.idle);
  before_last(d);
  // A show of the flood that was answered but has not reached the window yet (its command held
  // up on a busy machine) may still land after the last request's, as any two commands that run
  // at once may: the last request is asked again while its window does not come.
  int asks = 0;
  bool last_shown = false;
  while (!last_shown && asks < 10) {
    ++asks;
    last_shown = d.request(last) && window_shows(d, title, shown, 5s);
  }
  std::printf("  the window shows the last request: %s (asked %d times, %.1f s after the flood)\n",
              last_shown ? "yes" : "NO", asks,
              std::chrono::duration<double>(std::chrono::steady_clock::now() - ended).count());
  std::this_thread::sleep_until(ended + 5s);
  print("5 s after the flood", d.rss(), d.idle);
  print("settled", d.settled(), d.idle);
}

void flood_ucs() {
  flood(
      "a flood of UCS shows, English and French in turn", {}, 8,
      [](int i) { return ucs_in(i % 2 == 0 ? "english" : "french"); }, [](Daemon&) {}, ucs_in("korean"),
      "Universal Category System", korean_flag);
}

void flood_hotkeys() {
  flood(
      "a flood of hot-key list shows over 3,000 long-named bindings", test::long_named_bindings(), 16,
      [](int) { return std::string(show_hotkeys); },
      [](Daemon& d) {
        // Other bindings for the last show, so that its rows tell it from the flood's.
        std::ofstream(d.home.support_dir() + "/config.json")
            << R"([{"name": "Only", "key": "f13", "command": {"config": "Reload"}}])";
        (void)d.request(R"(EXEC {"config":"Reload"})");
        const bool loaded = test::eventually(
            [&] { return test::send_line(d.home.daemon_socket(), "LIST", 10s).value_or("") == "Only\n"; }, 10s, 20ms);
        if (!loaded) std::fprintf(stderr, "the reload did not come through\n");
      },
      show_hotkeys, "zimbrel Hotkeys", "rows=1 ");
}

// Reloads of a 3 MB configuration from 8 clients, as fast as they are answered, for 5 s, while
// one UCS show every 20 ms goes on from before the burst until its last figure is taken.
void trickle() {
  Daemon d(zimbrel::bench::realistic_json(3 << 20));
  std::printf("a burst of reloads of 3 MB with a trickle of UCS shows (idle %.1f MB; goal: 5 s after < +24 MB)\n",
              d.idle);
  std::atomic<bool> trickling{true};
  std::atomic<int> shows{0};
  std::thread shower([&] {
    for (auto at = std::chrono::steady_clock::now(); trickling; at += 20ms) {
      std::this_thread::sleep_until(at);
      shows += d.request(ucs_in("english")) ? 1 : 0;
    }
  });
  std::atomic<int> reloads{0};
  const auto end = std::chrono::steady_clock::now() + 5s;
  std::vector<std::thread> clients;
  for (int c = 0; c < 8; ++c) {
    clients.emplace_back([&] {
      while (std::chrono::steady_clock::now() < end) reloads += d.request(R"(EXEC {"config":"Reload"})") ? 1 : 0;
    });
  }
  double height = d.idle;
  while (std::chrono::steady_clock::now() < end) {
    height = std::max(height, d.rss());
    std::this_thread::sleep_for(50ms);
  }
  for (auto& t : clients) t.join();
  const auto ended = std::chrono::steady_clock::now();
  height = std::max(height, d.rss());
  std::printf("  %d reloads answered OK\n", reloads.load());
  print("height", height, d.idle);
  std::this_thread::sleep_until(ended + 5s);
  print("5 s after, the trickle running", d.rss(), d.idle);
  std::this_thread::sleep_until(ended + 10s);
  print("10 s after, the trickle running", d.rss(), d.idle);
  trickling = false;
  shower.join();
  std::printf("  %d shows answered OK\n", shows.load());
  print("settled", d.settled(), d.idle);
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each figure as it comes
  const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
  const std::set<std::string> chosen(argv + std::min(argc, 2), argv + argc);
  auto run = [&](const char* name) { return chosen.empty() || chosen.contains(name); };
  if (run("hotkeys")) {
    one_by_one(
        "2,000 hot-key list shows", 2000, 1000, [](int) { return std::string(show_hotkeys); }, hotkeys_shown);
  }
  if (run("hotkeys-long")) {
    one_by_one(
        "500 hot-key list shows over 3,000 long-named bindings", 500, 250,
        [](int) { return std::string(show_hotkeys); }, hotkeys_shown, test::long_named_bindings());
  }
  if (run("ucs")) {
    one_by_one(
        "1,500 UCS browser shows, English and French in turn", 1500, 500,
        [](int i) { return ucs_in(i % 2 != 0 ? "english" : "french"); }, ucs_shown);
  }
  if (run("burst")) burst();
  // The command's last step presses an item of the grid popup.
  if (run("velt")) {
    one_by_one(
        "100 runs of \"Set Preferences to Velt Favorites\"", 100, 50,
        [](int) { return std::string("RUN Set Preferences to Velt Favorites"); }, "popup.press com.avid.ProTools sta0");
  }
  if (run("mixed")) mixed(seconds);
  if (run("flood-ucs")) flood_ucs();
  if (run("flood-hotkeys")) flood_hotkeys();
  if (run("trickle")) trickle();
}
