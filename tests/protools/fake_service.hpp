#pragma once
// A fake scripting service on loopback for the Pro Tools tests: the transport pointed at it,
// replies from the fixture files, and the bodies it received.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "body_log.hpp"
#include "fake_server.hpp"
#include "ptsl_testing.hpp"
#include "script.hpp"

namespace zimbrel::test {

class FakeService {
 public:
  FakeService() : server_(ptsl_fake::FakeServer::start()) {
    if (server_) ::ptsl::testing::set_target(server_->target());
  }
  ~FakeService() { ::ptsl::testing::set_target(""); }

  bool running() const { return server_ != nullptr; }

  // The next request of `command` gets the fixture file's content (always: every one).
  void reply_file(int command, const std::string& name, bool always = false) {
    auto answer = ptsl_fake::reply_from_file(std::string(PTSL_FIXTURES) + "/" + name);
    ASSERT_TRUE(answer.has_value()) << name;
    server_->add(ptsl_fake::Rule(command, *answer, always));
  }
  void reply(int command, const std::string& body, bool always = false) {
    server_->add(ptsl_fake::Rule(command, ptsl_fake::reply(3, body), always));
  }
  void refuse(int command) { server_->add(ptsl_fake::Rule(command, ptsl_fake::error_reply("{\"code\":1}"), true)); }

  // "<command> <body>" per request since the last reset, registration left out.
  std::string bodies() const { return ptsl_fake::body_log(server_->requests(), true); }
  // The command numbers alone, separated by blanks.
  std::string commands() const {
    std::string out;
    for (const auto& r : server_->requests()) {
      if (r.fields.command == 70) continue;
      if (!out.empty()) out += ' ';
      out += std::to_string(r.fields.command);
    }
    return out;
  }
  void reset() { server_->reset(); }

 private:
  std::unique_ptr<ptsl_fake::FakeServer> server_;
};

}  // namespace zimbrel::test
