#pragma once
// A fake PTSL service on loopback, on gRPC's generic (callback) service: it records every
// request it gets, answers from a script, and notes whether two requests were ever in
// flight at once. Used in-process by tests and by the ptsl-fake-server program.
//
// Without a matching rule it answers registration (command 70) with status 3 and
// {"session_id":"session-N"} (N counting registrations from 1), and any other command
// with status 3 and the request's own body.
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fake_wire.hpp"
#include "script.hpp"

namespace ptsl_fake {

struct Received {
  std::size_t seq = 0;  // from 1, in order of arrival
  std::string peer;
  std::string method;
  bool decoded = false;
  std::string decode_error;
  RequestFields fields;
  std::string raw;
  std::string answer;  // what it was answered, in the script's words
};

// One log line for a request: peer, command, version fields, session id, body, answer.
std::string describe(const Received& r);

class FakeServer {
 public:
  // Listens on 127.0.0.1 at `port` (0: any free port). Nothing on failure.
  static std::unique_ptr<FakeServer> start(int port = 0);
  ~FakeServer();

  int port() const;
  // The gRPC target of this server, for ptsl::testing::set_target.
  std::string target() const;

  // Adds a rule at the end of the script.
  void add(Rule rule);
  // Forgets the rules, the requests received and the counters.
  void reset();

  // Called with each request as it arrives (the program prints it).
  void on_request(std::function<void(const Received&)> observer);

  std::vector<Received> requests() const;
  std::size_t request_count() const;
  // Waits until at least `n` requests arrived, at most `bound`.
  bool wait_for_requests(std::size_t n, std::chrono::milliseconds bound) const;
  // Waits until at least `n` calls are being held by a hang rule, at most `bound`.
  bool wait_for_held(std::size_t n, std::chrono::milliseconds bound) const;
  // Answers every call held by a hang rule.
  void release();

  // The most requests ever in flight at one time (1 when they came one at a time).
  int max_in_flight() const;

  struct State;
  class Call;

 private:
  FakeServer() = default;
  std::shared_ptr<State> state_;
};

}  // namespace ptsl_fake
