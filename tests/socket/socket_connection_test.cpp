// Writing the reply to a connection and checking its peer, over a socket pair.
#include "event_tap/socket/connection.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

using namespace zimbrel::event_tap::socket;

namespace {

struct Pair {
  int server = -1, client = -1;
  Pair() {
    int fds[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    server = fds[0];
    client = fds[1];
  }
  ~Pair() {
    ::close(server);
    if (client >= 0) ::close(client);
  }
};

// What the client has received so far, without waiting.
std::string drain(int fd) {
  std::string got;
  char chunk[65536];
  for (ssize_t n; (n = ::recv(fd, chunk, sizeof chunk, MSG_DONTWAIT)) > 0;) got.append(chunk, std::size_t(n));
  return got;
}

TEST(SocketConnection, AReplyPastTheBufferIsWrittenAsFarAsItGoesAndTheRestLater) {
  Pair p;
  std::string text;
  for (int i = 0; text.size() < (4u << 20); ++i) text += "line " + std::to_string(i) + "\n";
  std::string got;
  std::size_t sent = write_reply_now(p.server, text);
  ASSERT_LT(sent, text.size());  // it does not wait for the client
  ASSERT_GT(sent, 0u);
  for (int round = 0; sent < text.size() && round < 10000; ++round) {
    got += drain(p.client);
    sent += write_reply_now(p.server, std::string_view(text).substr(sent));
  }
  ASSERT_EQ(sent, text.size());
  ::shutdown(p.server, SHUT_WR);
  got += drain(p.client);
  EXPECT_EQ(got, text);
}

TEST(SocketConnection, AReplyToAClientThatHasGoneCountsAsWritten) {
  Pair p;
  ::close(p.client);
  p.client = -1;
  EXPECT_EQ(write_reply_now(p.server, "OK\n"), 3u);
}

TEST(SocketConnection, APeerOfTheSameUserIsServed) {
  Pair p;
  EXPECT_TRUE(peer_is_own_user(p.server));
}

}  // namespace
