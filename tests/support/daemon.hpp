#pragma once
// The real daemon binary on a temporary HOME, as the end-to-end suites start it:
//
//   zimbrel::test::Daemon d;                   // HOME, PATH, NO_COLOR, sanitizer options
//   d.use_machine(R"({"apps": [...]})");        // optional: another simulated machine
//   d.write_config("config.json", text);        // optional: files of the support folder
//   d.start_serving();                          // started, both sockets answering
//   d.request("LIST");  d.desktop().request("key a cmd");  d.quit();
//
// The test target defines ZIMBREL_BINARY (zimbrel_test's NEEDS ZIMBREL_BINARY=zimbrel). The
// desktop's socket is in the home folder, so it does not depend on the support folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/support.hpp"

#ifndef ZIMBREL_BINARY
#error "a test that starts the daemon names it: zimbrel_test(... NEEDS ZIMBREL_BINARY=zimbrel)"
#endif

namespace zimbrel::test {

// What stands of the support folder when the daemon starts.
enum class Support {
  none,    // not even "Library/Application Support"
  parent,  // "Library/Application Support" only: the daemon makes its own folder
  folder,  // ".../zimbrel" itself
};

struct Daemon {
  TempHome home;
  Env env;
  std::unique_ptr<Program> program;
  // The daemon's file: the build's, or a copy elsewhere (an installed one).
  std::string binary = ZIMBREL_BINARY;
  // A command the daemon is started through, the file's path after its own arguments (for
  // example one that runs it in a namespace of its own); empty: the file is started itself.
  std::vector<std::string> launcher;
  // Whether its standard error is non-blocking (Program::start).
  bool nonblocking_stderr = false;

  explicit Daemon(Support support = Support::folder) : env(daemon_env(home)) {
    if (support == Support::parent) std::filesystem::create_directories(home.path() + "/Library/Application Support");
    if (support == Support::folder) home.make_support_dir();
  }

  // The simulated machine the daemon runs on: a fixture (JSON text) in the home folder.
  void use_machine(std::string_view fixture_json) {
    env["ZIMBREL_SIM_DESKTOP"] = home.write_file("machine.json", fixture_json);
  }
  // Writes a file of the support folder; returns its path.
  std::string write_config(std::string_view name, std::string_view text) const {
    return home.write_file("Library/Application Support/zimbrel/" + std::string(name), text);
  }

  // Makes this a second daemon for `first`'s home: its environment, with a desktop of its own.
  void share_home_of(const Daemon& first) {
    env = first.env;
    env["ZIMBREL_SIM_SOCKET"] = first.home.path() + "/desktop2.sock";
  }

  // Starts the daemon; nothing is waited for.
  void start() {
    std::vector<std::string> args;
    if (!launcher.empty()) {
      args.assign(launcher.begin() + 1, launcher.end());
      args.push_back(binary);
    }
    auto started = Program::start(launcher.empty() ? binary : launcher.front(), env, args, {}, nonblocking_stderr);
    ASSERT_TRUE(started) << started.error();
    program = std::move(*started);
  }
  // Starts the daemon and waits until its desktop, its control socket and its status menu
  // answer. The menu is built after the control socket listens, so a test that picks an entry
  // right after the start needs the last wait.
  void start_serving() {
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(desktop().ready(10s)) << program->stderr_text();
    ASSERT_TRUE(wait_for_socket(socket(), 10s)) << program->stderr_text();
    ASSERT_TRUE(menu_built()) << program->stderr_text();
  }
  // Waits until the status menu has its Quit entry, its last.
  bool menu_built() const {
    Desktop d = desktop();
    return eventually([&] { return d.request("menu").find("title=\"Quit\"") != std::string::npos; }, 10s);
  }
  // "Quit" from the status menu ends the process, which may take the desktop's reply with it:
  // the exit status is what counts. Another one shows the end of standard error, where a
  // sanitizer's report stands (LeakSanitizer's as the daemon exits).
  void quit() {
    EXPECT_TRUE(menu_built());
    (void)desktop().request("pick Quit", 2s);
    const std::optional<int> status = program->wait_exit(10s);
    const std::string err = program->stderr_text();
    ASSERT_EQ(status, 0) << err.substr(err.size() - std::min<std::size_t>(err.size(), 8192));
  }

  Desktop desktop() const { return Desktop(env.at("ZIMBREL_SIM_SOCKET")); }
  std::string socket() const { return home.daemon_socket(); }
  // One request line on the control socket: the whole reply, or "no reply: <why>".
  std::string request(std::string_view line) const {
    auto reply = send_line(socket(), line, 5s);
    return reply ? *reply : "no reply: " + reply.error();
  }
};

}  // namespace zimbrel::test
