#pragma once
// The daemon a bench measures from outside: on a home of its own, started and waited for until
// its desktop, its control socket and its status menu answer, and killed with the object. A
// bench that cannot start one says why and ends. `ZIMBREL_BINARY` names the daemon's file.
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "support/support.hpp"

namespace zimbrel::bench {

struct ServingDaemon {
  test::TempHome home;
  test::Env env;
  std::unique_ptr<test::Program> program;

  // On the built-in bindings, or on `config` (config.json) when given; `more` adds to the
  // daemon's environment.
  explicit ServingDaemon(const std::string& config = {}, const test::Env& more = {}) : env(test::daemon_env(home)) {
    using namespace std::chrono_literals;
    home.make_support_dir();
    if (!config.empty()) home.write_file("Library/Application Support/zimbrel/config.json", config);
    for (const auto& [name, value] : more) env[name] = value;
    auto started = test::Program::start(ZIMBREL_BINARY, env);
    if (!started) {
      std::fprintf(stderr, "cannot start the daemon: %s\n", started.error().c_str());
      std::exit(1);
    }
    program = std::move(*started);
    if (!desktop().ready(10s) || !test::wait_for_socket(home.daemon_socket(), 10s) ||
        !desktop().wait("status.menu", 10s)) {
      std::fprintf(stderr, "the daemon did not start: %s\n", program->stderr_text().c_str());
      std::exit(1);
    }
  }
  ServingDaemon(const ServingDaemon&) = delete;
  ServingDaemon& operator=(const ServingDaemon&) = delete;
  ~ServingDaemon() { program->signal(SIGKILL); }

  test::Desktop desktop() const { return test::Desktop(env.at("ZIMBREL_SIM_SOCKET")); }
};

}  // namespace zimbrel::bench
