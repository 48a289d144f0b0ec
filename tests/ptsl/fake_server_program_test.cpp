// The ptsl-fake-server program as people and end-to-end tests use it: a script file, the
// request log on standard output, rules and "release" on standard input.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "base/unique_fd.hpp"
#include "c_send.hpp"
#include "ptsl.h"
#include "ptsl_testing.hpp"

namespace {

using namespace std::chrono;
using zimbrel::base::UniqueFd;
using zimbrel::test::c_send;
using zimbrel::test::Program;
using zimbrel::test::TempHome;

class FakeServerProgram {
 public:
  explicit FakeServerProgram(const std::string& script_path) {
    signal(SIGPIPE, SIG_IGN);  // the program may be gone before we write to it
    int in[2], out[2];
    if (pipe(in) != 0) return;
    const UniqueFd its_in(in[0]);  // the program's ends: closed here once it has them
    to_.reset(in[1]);
    if (pipe(out) != 0) return;
    const UniqueFd its_out(out[1]);
    from_.reset(out[0]);
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      close(in[1]);
      close(out[0]);
      execl(PTSL_FAKE_SERVER, PTSL_FAKE_SERVER, "0", script_path.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~FakeServerProgram() {
    if (pid_ <= 0) return;
    (void)!write(to_.get(), "quit\n", 5);
    to_.reset();
    int status = 0;
    for (int i = 0; i < 50 && waitpid(pid_, &status, WNOHANG) == 0; ++i) std::this_thread::sleep_for(20ms);
    if (waitpid(pid_, &status, WNOHANG) == 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
    }
  }

  void say(const std::string& line) {
    const std::string text = line + "\n";
    ASSERT_EQ(write(to_.get(), text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }

  // The next line of its standard output, waiting at most `bound`.
  std::string line(milliseconds bound = 10s) {
    const auto until = steady_clock::now() + bound;
    for (;;) {
      if (auto nl = buffer_.find('\n'); nl != std::string::npos) {
        std::string l = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        return l;
      }
      const auto left = duration_cast<milliseconds>(until - steady_clock::now()).count();
      if (left <= 0) return "(timed out)";
      pollfd p{from_.get(), POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
      char chunk[4096];
      const ssize_t n = read(from_.get(), chunk, sizeof chunk);
      if (n <= 0) return "(closed)";
      buffer_.append(chunk, static_cast<size_t>(n));
    }
  }

 private:
  pid_t pid_ = -1;
  UniqueFd to_, from_;
  std::string buffer_;
};

TEST(PtslFakeServerProgram, ScriptLogAndRelease) {
  const std::string script = ::testing::TempDir() + "ptsl_fake_script.txt";
  std::ofstream(script) << "# registration names a session\n"
                           "70 status 3 {\"session_id\":\"s-A\"}\n"
                           "always 43 status 6\n"
                           "21 hang {\"late\":true}\n";
  FakeServerProgram server(script);
  const std::string first = server.line();
  ASSERT_EQ(first.rfind("listening on 127.0.0.1:", 0), 0u) << first;
  ptsl::testing::set_target("ipv4:" + first.substr(std::string("listening on ").size()));

  EXPECT_EQ(c_send(43, ""), "ok {}");
  std::string reg = server.line();
  EXPECT_NE(reg.find(" command=70 version=2026.4.0 session_id=(none) "
                     "body={\"company_name\":\"Tamberlin\",\"application_name\":\"mornel\"} -> status 3 "
                     "{\"session_id\":\"s-A\"}"),
            std::string::npos)
      << reg;
  std::string req = server.line();
  EXPECT_NE(req.find(" command=43 version=2026.4.0 session_id=\"s-A\" body=(none) -> status 6"), std::string::npos)
      << req;

  // A rule given on standard input, then a held request released from there.
  server.say("38 error {\"code\":1}");
  std::string result;
  std::thread held([&] { result = c_send(21, "{}"); });
  EXPECT_NE(server.line().find(" command=21 "), std::string::npos);
  server.say("release");
  held.join();
  EXPECT_EQ(result, "ok {\"late\":true}");

  EXPECT_EQ(c_send(38, "{}"), "ok {}");  // the error reply, a new registration, the retry
  EXPECT_NE(server.line().find(" command=38 version=2026.4.0 session_id=\"s-A\" body={} -> error {\"code\":1}"),
            std::string::npos);
  EXPECT_NE(server.line().find(" command=70 "), std::string::npos);
  EXPECT_NE(server.line().find(" command=38 version=2026.4.0 session_id=\"session-2\" body={} -> status 3 {}"),
            std::string::npos);
  ptsl::testing::drop_session();
}

TEST(PtslFakeServerProgram, RefusesAMalformedScript) {
  const std::string script = ::testing::TempDir() + "ptsl_fake_bad_script.txt";
  std::ofstream(script) << "38 status three {}\n";
  FakeServerProgram server(script);
  EXPECT_EQ(server.line(), "(closed)");
}

// What holds a loopback port for as long as it lives: a listening socket, or another fake server.
struct PortHolder {
  int port = 0;
  UniqueFd socket;
  std::unique_ptr<Program> program;
};

// A listener on 127.0.0.1 at a free port; with `share`, one that lets others of its user bind
// beside it (SO_REUSEPORT), as gRPC's own listeners do by default.
PortHolder listener(bool share) {
  PortHolder held;
  held.socket.reset(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  const int one = 1;
  if (share) setsockopt(held.socket.get(), SOL_SOCKET, SO_REUSEPORT, &one, sizeof one);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (bind(held.socket.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(held.socket.get(), 8) != 0 ||
      getsockname(held.socket.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
    return held;
  held.port = ntohs(address.sin_port);
  return held;
}

// The program itself on a free port, serving (its standard input at its end) until it is killed.
PortHolder fake_server(const TempHome& dir) {
  PortHolder held;
  const std::string log = dir.path() + "/holder.log";
  auto started = Program::start(PTSL_FAKE_SERVER, zimbrel::test::base_env(dir.path()), {"0"}, log);
  if (!started) return held;
  held.program = std::move(*started);
  const std::string said = "listening on 127.0.0.1:";
  std::string text;
  if (!zimbrel::test::eventually([&] { return (text = zimbrel::test::read_file(log)).find('\n') != std::string::npos; },
                                 10s, 5ms) ||
      text.rfind(said, 0) != 0)
    return held;
  held.port = std::stoi(text.substr(said.size()));
  return held;
}

// A port another listener holds cannot be listened on: the program says so and ends with status 1,
// the holder untouched. A listener that shares its port is no exception: gRPC's server would bind
// beside it by default, and two fake servers would each take part of the connections.
TEST(PtslFakeServerProgram, APortAnotherListenerHoldsIsSaidAndStatusOne) {
  TempHome dir;
  const struct {
    const char* holder;
    std::function<PortHolder()> hold;
  } cases[] = {
      {"a plain listener", [] { return listener(false); }},
      {"a listener that lets others bind beside it", [] { return listener(true); }},
      {"another ptsl-fake-server", [&] { return fake_server(dir); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.holder);
    const PortHolder held = c.hold();
    ASSERT_NE(held.port, 0);
    const std::string log = dir.path() + "/second.log";
    auto second =
        Program::start(PTSL_FAKE_SERVER, zimbrel::test::base_env(dir.path()), {std::to_string(held.port)}, log);
    ASSERT_TRUE(second) << second.error();
    EXPECT_EQ((*second)->wait_exit(10s), 1);
    // Its last line; gRPC's own on the failed bind may come before it.
    const std::string said = (*second)->stderr_text();
    const std::string line =
        "ptsl-fake-server: cannot listen on 127.0.0.1:" + std::to_string(held.port) + ": the port is taken\n";
    EXPECT_TRUE(said == line || said.ends_with("\n" + line)) << said;
    EXPECT_EQ(zimbrel::test::read_file(log), "") << "it never says it listens";
    if (held.program) {
      EXPECT_FALSE(held.program->wait_exit(0ms).has_value()) << "the first one keeps serving";
    }
  }
}

}  // namespace
