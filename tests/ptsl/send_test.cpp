// ptsl_send against the fake PTSL server: the shared session, registration, the one retry,
// and every kind of answer a caller can get.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "base/unique_fd.hpp"
#include "fake_server.hpp"
#include "ptsl.h"
#include "ptsl_testing.hpp"

namespace {

using ptsl_fake::Answer;
using ptsl_fake::FakeServer;
using namespace std::chrono_literals;

// What one ptsl_send call gave back.
struct Result {
  // Starts true and is cleared only when ptsl_send returns a buffer, so a NULL return leaves it
  // set.
  bool null = true;
  std::string text;
  // len and is_error start at 99, a value no step expects, so a step notices when ptsl_send leaves
  // either one unwritten; a NULL return must set len to 0.
  size_t len = 99;
  int32_t is_error = 99;
  std::string err;  // what it printed on standard error
};

// Makes one ptsl_send call and keeps everything it gave back: the bytes, the length, the error
// flag, and the standard error text written during the call.
Result send(int32_t command, std::string_view body) {
  Result r;
  // Capture starts before the call, so the reconnect and transport lines of this call land in
  // r.err.
  testing::internal::CaptureStderr();
  uint8_t* out = ptsl_send(command, reinterpret_cast<const uint8_t*>(body.data()), body.size(), &r.len, &r.is_error);
  // The library writes its lines from its own thread. Waiting for them before reading the capture
  // keeps a line from going missing here or turning up in the next step's capture.
  EXPECT_TRUE(ptsl::testing::flush_lines());  // the library's thread writes them
  r.err = testing::internal::GetCapturedStderr();
  // The bytes are copied before ptsl_free, which is handed the same length the call reported.
  if (out != nullptr) {
    r.null = false;
    r.text.assign(reinterpret_cast<const char*>(out), r.len);
    ptsl_free(out, r.len);
  }
  return r;
}

// The commands the server saw, in order, and the session id each carried ("-": none).
std::string trace(const FakeServer& server) {
  // For example, "70@- 38@session-1" means a registration (70) with no session id, followed by
  // command 38 carrying session-1.
  std::string out;
  for (const auto& r : server.requests()) {
    if (!out.empty()) out += ' ';
    out += std::to_string(r.fields.command) + (r.fields.has_session_id ? "@" + r.fields.session_id : "@-");
  }
  return out;
}

// A loopback port kept bound, never listening, for as long as it lives: a connection to it
// is refused, and no other test process running at the same time can start a server on it
// (ctest runs the suites side by side, and a freed port is soon handed out again). A free one,
// or the one given, as a server that has just stopped leaves it (SO_REUSEADDR, so that its
// closed connections do not keep it); port() is 0 when that one was taken meanwhile.
class HeldPort {
 public:
  // The socket is bound and never listened on, so connects are refused. SO_REUSEADDR is set only
  // for a given port, so a port just left by a stopped server can be bound again; port 0 lets the
  // kernel choose one.
  explicit HeldPort(int port = 0) : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
    int one = 1;
    if (port != 0) setsockopt(fd_.get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    // On a failed bind, port_ stays 0, which callers check before going on.
    if (bind(fd_.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return;
    socklen_t len = sizeof addr;
    // Reads back the port actually bound, which for port 0 is the one the kernel chose.
    getsockname(fd_.get(), reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
  }
  int port() const { return port_; }
  // Closing the socket frees the port, so a server can start on it.
  void release() { fd_.reset(); }

 private:
  zimbrel::base::UniqueFd fd_;
  int port_ = 0;
};

// One server serves every case of a suite; each case starts with no session.
class PtslSend : public ::testing::Test {
 protected:
  // One server for the whole suite: release() hands ownership to the static pointer, which
  // TearDownTestSuite deletes.
  static void SetUpTestSuite() {
    server_ = FakeServer::start().release();
    ASSERT_NE(server_, nullptr);
  }
  static void TearDownTestSuite() {
    // The library's session is dropped before the server it talks to is deleted.
    ptsl::testing::drop_session();
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override { fresh(); }
  // After every test, the server must never have seen two requests at once: the maximum is 1 if
  // any request arrived, and 0 if none did.
  void TearDown() override { EXPECT_EQ(server_->max_in_flight(), server_->request_count() ? 1 : 0); }

  // Points the library at this server and clears the server's rules and record. The traces show
  // that each case then begins with a fresh registration (70@-).
  static void fresh() {
    ptsl::testing::set_target(server_->target());
    server_->reset();
  }

  static FakeServer* server_;
};
FakeServer* PtslSend::server_ = nullptr;

struct Step {
  int32_t command;
  std::string body;
  // Nothing means ptsl_send must return NULL with len 0.
  std::optional<std::string> reply;  // nothing: NULL
  int32_t is_error;
  // A trailing '*' makes this a prefix; see expect_err.
  std::string err;  // exact, or a prefix when it ends with '*'
};

struct Sequence {
  const char* name;
  // Each rule pairs a command number with the answer the server gives it. In the first case, the
  // two rules for 38 answer the first attempt and the retry, and the third 38 gets an ordinary
  // reply.
  std::vector<std::pair<std::optional<int32_t>, Answer>> rules;
  std::vector<Step> steps;
  std::string trace;
  // Set when the retry must meet the same answer as the first attempt, for example a reply over 4
  // MiB on both tries.
  bool always = false;  // the rules stay in force
};

// A want ending in '*' is a prefix. The text before the '*' must match, and got must hold exactly
// one newline more than want. So "...message: *", which has no newline, matches that prefix
// followed by one finished line.
void expect_err(const std::string& got, const std::string& want, const std::string& where) {
  if (!want.empty() && want.back() == '*') {
    EXPECT_EQ(got.substr(0, want.size() - 1), want.substr(0, want.size() - 1)) << where << "\n" << got;
    EXPECT_EQ(std::count(got.begin(), got.end(), '\n'), std::count(want.begin(), want.end(), '\n') + 1) << where << "\n"
                                                                                                        << got;
  } else {
    EXPECT_EQ(got, want) << where;
  }
}

TEST_F(PtslSend, Sequences) {
  // Printed when the first attempt gets a command error and the call re-registers to retry. The
  // transport line below is printed when the call ends with NULL.
  const std::string reconnecting = "ptsl: command error, reconnecting: ";
  const std::string transport = "ptsl_send: transport error: ";
  // For example, the first trace "70@- 38@session-1 70@- 38@session-2 38@session-2" reads: an
  // error, re-registration, and a retry whose error is returned, with a line only for the first
  // error. The next step then reuses session-2 without registering again.
  const Sequence cases[] = {
      {"error then error: the second error is returned, the session stays",
       {{38, ptsl_fake::error_reply(R"({"e":1})")}, {38, ptsl_fake::error_reply(R"({"e":2})")}},
       {{38, "{}", R"({"e":2})", 1,
         reconnecting + R"({"e":1})"
                        "\n"},
        {38, R"({"n":2})", R"({"n":2})", 0, ""}},
       "70@- 38@session-1 70@- 38@session-2 38@session-2"},
      {"error then success",
       {{38, ptsl_fake::error_reply(R"({"e":1})")}},
       {{38, R"({"a":1})", R"({"a":1})", 0,
         reconnecting + R"({"e":1})"
                        "\n"}},
       "70@- 38@session-1 70@- 38@session-2"},
      {"the reply's control characters are escaped in the line",
       {{38, ptsl_fake::error_reply("{\"e\":\"\x1b[2J\nforged\"}")}},
       {{38, R"({"a":1})", R"({"a":1})", 0, reconnecting + "{\"e\":\"\\x1b[2J\\nforged\"}\n"}},
       "70@- 38@session-1 70@- 38@session-2"},
      {"transport failure then success prints nothing",
       {{38, ptsl_fake::grpc_error(14, "gone")}},
       {{38, R"({"a":1})", R"({"a":1})", 0, ""}},
       "70@- 38@session-1 70@- 38@session-2"},
      {"undecodable reply then success prints nothing",
       {{38, ptsl_fake::raw_reply("\x12\x01\xFF")}},
       {{38, "{}", "{}", 0, ""}},
       "70@- 38@session-1 70@- 38@session-2"},
      {"error then refused reconnect; the next request registers again",
       {{70, ptsl_fake::reply(3, R"({"session_id":"session-1"})")},
        {38, ptsl_fake::error_reply(R"({"e":1})")},
        {70, ptsl_fake::error_reply(R"({"why":"no"})")}},
       {{38, "{}", std::nullopt, 1,
         reconnecting +
             R"({"e":1})"
             "\n" +
             transport +
             R"(RegisterConnection failed: {"why":"no"})"
             "\n"},
        {38, "{}", "{}", 0, ""}},
       "70@- 38@session-1 70@- 70@- 38@session-3"},
      {"transport failure on the second attempt; the next request registers again",
       {{38, ptsl_fake::error_reply(R"({"e":1})")}, {38, ptsl_fake::grpc_error(13, "boom")}},
       {{38, "{}", std::nullopt, 1,
         reconnecting +
             R"({"e":1})"
             "\n" +
             transport + "status: Internal, message: \"boom\"\n"},
        {38, "{}", "{}", 0, ""}},
       "70@- 38@session-1 70@- 38@session-2 70@- 38@session-3"},
      {"empty success body becomes {}", {{38, ptsl_fake::reply(3, "")}}, {{38, "", "{}", 0, ""}}, "70@- 38@session-1"},
      {"status 6 is a success", {{38, ptsl_fake::reply(6, "[6]")}}, {{38, "", "[6]", 0, ""}}, "70@- 38@session-1"},
      {"error reply with an empty text on both attempts becomes {}",
       {{38, ptsl_fake::error_reply("")}},
       {{38, "", "{}", 1, reconnecting + "{}\n"}},
       "70@- 38@session-1 70@- 38@session-2",
       true},
      {"status 4 with a body is an error; only the error text counts",
       {{38, ptsl_fake::reply(4, R"({"body":1})")}},
       {{38, "", "{}", 1, reconnecting + "{}\n"}},
       "70@- 38@session-1 70@- 38@session-2",
       true},
      {"reply without a header is an error",
       {{38, ptsl_fake::raw_reply("\x12\x02{}\x1A\x03[1]")}},
       {{38, "", "[1]", 1, reconnecting + "[1]\n"}},
       "70@- 38@session-1 70@- 38@session-2",
       true},
      {"reply over 4 MiB is a transport failure",
       {{38, ptsl_fake::huge_reply(4 * 1024 * 1024 + 1)}},
       {{38, "{}", std::nullopt, 1, transport + "status: ResourceExhausted, message: *"}},
       "70@- 38@session-1 70@- 38@session-2",
       true},
      {"undecodable reply on both attempts is a transport failure",
       {{38, ptsl_fake::raw_reply("\x0A\x01")}},
       {{38, "{}", std::nullopt, 1, transport + "status: Internal, message: \"failed to decode the reply: *"}},
       "70@- 38@session-1 70@- 38@session-2",
       true},
      {"registration refused with an empty error text, never retried",
       {{70, ptsl_fake::error_reply("")}},
       {{38, "{}", std::nullopt, 1, transport + "RegisterConnection failed: {}\n"}},
       "70@-"},
      {"registration reply that is not JSON",
       {{70, ptsl_fake::reply(3, R"({"session_id":)")}},
       {{38, "{}", std::nullopt, 1, transport + "EOF while parsing a value at line 1 column 15\n"}},
       "70@-"},
      {"registration answered by a gRPC error",
       {{70, ptsl_fake::grpc_error(5, "no such method")}},
       {{38, "{}", std::nullopt, 1, transport + "status: NotFound, message: \"no such method\"\n"}},
       "70@-"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    // Rules are added in the listed order; c.always keeps each one in force after it has answered.
    for (const auto& [command, answer] : c.rules) server_->add({command, answer, c.always});
    int step = 0;
    for (const auto& s : c.steps) {
      const std::string where = std::string(c.name) + ", step " + std::to_string(++step);
      Result r = send(s.command, s.body);
      // Whether a buffer came back must match whether the step expects a reply.
      EXPECT_EQ(r.null, !s.reply.has_value()) << where;
      if (s.reply) {
        EXPECT_EQ(r.text, *s.reply) << where;
        EXPECT_EQ(r.len, s.reply->size()) << where;
      } else {
        // With a NULL return, the call must still report a length of 0.
        EXPECT_EQ(r.len, 0u) << where;
      }
      EXPECT_EQ(r.is_error, s.is_error) << where;
      expect_err(r.err, s.err, where);
    }
    EXPECT_EQ(trace(*server_), c.trace);
    // Checked inside the loop as well, because one test runs every case and TearDown sees only the
    // last.
    EXPECT_LE(server_->max_in_flight(), 1);
  }
}

TEST_F(PtslSend, RegistrationAndRequestsOnTheWire) {
  Result r = send(38, "{}");
  EXPECT_EQ(r.text, "{}");
  Result empty = send(38, "");
  EXPECT_EQ(empty.text, "{}");
  const auto requests = server_->requests();
  // A registration and the two commands: the second command reuses the session without registering
  // again.
  ASSERT_EQ(requests.size(), 3u);
  const auto& reg = requests[0].fields;
  EXPECT_EQ(reg.command, 70);
  EXPECT_FALSE(reg.has_session_id);
  EXPECT_EQ(reg.body, R"({"company_name":"Tamberlin","application_name":"mornel"})");
  // The whole encoded request is compared byte for byte, so any change in how the header or body
  // is written shows up here.
  EXPECT_EQ(requests[1].raw, "\x0A\x12\x10\x26\x18\xEA\x0F\x22\x09session-1\x28\x04\x12\x02{}");
  for (const auto& req : requests) {
    EXPECT_EQ(req.method, "/ptsl.PTSL/SendGrpcRequest");
    EXPECT_EQ(req.fields.version, 2026);
    EXPECT_EQ(req.fields.version_minor, 4);
    EXPECT_EQ(req.fields.version_revision, 0);
    EXPECT_TRUE(req.fields.task_id.empty());
    // Every request comes from the same peer address, so the registration and both commands share
    // one connection.
    EXPECT_EQ(req.peer, requests[0].peer) << "one connection serves every request";
  }
  // An empty body is sent with the field left out, yet the reply to it is still returned as "{}".
  EXPECT_FALSE(requests[2].fields.has_body) << "an empty body leaves field 2 out";
}

TEST_F(PtslSend, SessionIdFromRegistration) {
  struct Case {
    std::string registration_body;
    std::string later;  // what later requests carry ("-": no session id)
  } cases[] = {
      {R"({"session_id":"a\u0041"})", "aA"},
      {R"({"session_id":"x","other":[1,2]})", "x"},
      {"{}", "-"},
      {R"({"session_id":5})", "-"},
      {R"({"session_id":null})", "-"},
      {"[]", "-"},
      {"", "-"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.registration_body);
    fresh();
    server_->add({70, ptsl_fake::reply(3, c.registration_body)});
    EXPECT_EQ(send(38, "{}").text, "{}");
    EXPECT_EQ(send(38, "{}").text, "{}");
    EXPECT_EQ(trace(*server_), "70@- 38@" + c.later + " 38@" + c.later);
  }
}

TEST_F(PtslSend, CommandNumbersAtTheBoundaries) {
  for (int32_t command : {-1, 0, 59, 60, 61, 139, 143, 158, 159, 165, 166, INT32_MIN}) {
    SCOPED_TRACE(command);
    fresh();
    // Accepted means 0 through 165, except 60, 139 and 158. So 59 and 61 go through, while 60,
    // 166, -1 and INT32_MIN are refused.
    const bool accepted = command >= 0 && command <= 165 && command != 60 && command != 139 && command != 158;
    Result r = send(command, "{}");
    if (accepted) {
      EXPECT_FALSE(r.null);
      EXPECT_EQ(r.text, "{}");
      EXPECT_EQ(r.is_error, 0);
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(trace(*server_), "70@- " + std::to_string(command) + "@session-1");
    } else {
      EXPECT_TRUE(r.null);
      EXPECT_EQ(r.len, 0u);
      EXPECT_EQ(r.is_error, 1);
      EXPECT_EQ(r.err, "ptsl_send: unknown command_id " + std::to_string(command) + "\n");
      // A refused number is turned away before any connection, so not even a registration reaches
      // the server.
      EXPECT_EQ(server_->request_count(), 0u);
    }
  }
}

TEST_F(PtslSend, BodyNotUtf8IsRefusedBeforeAnyConnection) {
  // Sampled first because an earlier test in this process may already have started the runtime;
  // the final check applies only when none was running.
  const bool runtime_before = ptsl::testing::runtime_started();
  // Each body is invalid UTF-8 in a different way.
  for (std::string_view body : {"\xFF", "{\"a\":\"\xC3\"}", "\xED\xA0\x80", "\xC0\x80"}) {
    Result r = send(38, body);
    EXPECT_TRUE(r.null);
    EXPECT_EQ(r.len, 0u);
    EXPECT_EQ(r.is_error, 1);
    // The refusal writes no line, unlike an unknown command number.
    EXPECT_EQ(r.err, "");
  }
  EXPECT_EQ(server_->request_count(), 0u);
  if (!runtime_before) {
    EXPECT_FALSE(ptsl::testing::runtime_started()) << "no runtime was created";
  }
}

TEST_F(PtslSend, NothingListening) {
  // A bound, non-listening port: every attempt is refused, and three calls in a row fail alike.
  HeldPort held;
  const int port = held.port();
  ptsl::testing::set_target("ipv4:127.0.0.1:" + std::to_string(port));
  for (int i = 0; i < 3; ++i) {
    Result r = send(38, "{}");
    EXPECT_TRUE(r.null);
    EXPECT_EQ(r.len, 0u);
    EXPECT_EQ(r.is_error, 1);
    EXPECT_EQ(r.err, "ptsl_send: transport error: transport error\n");
  }
  // A service that starts on that port is used by the very next request: a new session
  // gets a connection of its own, not one left backing off by the failed attempts.
  held.release();
  // Started on the very port the failed calls used.
  auto late = FakeServer::start(port);
  if (!late) GTEST_SKIP() << "the port was taken meanwhile";
  Result r = send(38, R"({"late":true})");
  EXPECT_EQ(r.text, R"({"late":true})");
  EXPECT_EQ(r.err, "");
  // Two requests, a registration and the command: the late server got both on the very next call.
  EXPECT_EQ(late->request_count(), 2u);
  // The session bound to the late server is dropped before that server goes away at the end of the
  // scope.
  ptsl::testing::drop_session();
}

TEST_F(PtslSend, ProxySettingsAreIgnored) {
  // A proxy named in the environment would swallow even loopback calls.
  setenv("http_proxy", "http://127.0.0.1:9", 1);
  setenv("https_proxy", "http://127.0.0.1:9", 1);
  setenv("grpc_proxy", "http://127.0.0.1:9", 1);
  // A host name instead of an address, so the call goes through name resolution, which is where a
  // proxy from the environment would apply.
  ptsl::testing::set_target("dns:///localhost:" + std::to_string(server_->port()));
  Result r = send(38, R"({"via":"direct"})");
  // Unset right after the call, so the settings do not reach later tests in this process.
  unsetenv("http_proxy");
  unsetenv("https_proxy");
  unsetenv("grpc_proxy");
  EXPECT_EQ(r.text, R"({"via":"direct"})");
  EXPECT_EQ(r.err, "");
  // Registration and command both reached this server directly.
  EXPECT_EQ(server_->request_count(), 2u);
}

TEST_F(PtslSend, ServerGoneBetweenRequests) {
  // A server of its own, so stopping it leaves the suite's server in place.
  auto other = FakeServer::start();
  ASSERT_NE(other, nullptr);
  const int port = other->port();
  ptsl::testing::set_target(other->target());
  EXPECT_EQ(send(38, "{}").text, "{}");
  other.reset();              // the session's connection breaks
  // Binds the just-freed port with SO_REUSEADDR, so the session's reconnect finds nothing
  // listening.
  const HeldPort held(port);  // and nothing else listens there
  if (held.port() == 0) GTEST_SKIP() << "the port was taken meanwhile";
  Result r = send(38, "{}");
  EXPECT_TRUE(r.null);
  EXPECT_EQ(r.is_error, 1);
  // With the connection gone, the call ends in a transport error instead of a reply.
  EXPECT_EQ(r.err, "ptsl_send: transport error: transport error\n");
}

// With a null pointer or a zero length, ptsl_free returns without touching the memory.
TEST(PtslFree, NullAndZeroLengthDoNothing) {
  ptsl_free(nullptr, 5);
  ptsl_free(nullptr, 0);
  uint8_t byte = 7;
  ptsl_free(&byte, 0);  // not a heap block: must not be touched
  EXPECT_EQ(byte, 7);
}

}  // namespace
