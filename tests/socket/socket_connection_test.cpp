// Writing the reply to a connection and checking its peer, over a socket pair.
#include "event_tap/socket/connection.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>

using namespace zimbrel::event_tap::socket;
using namespace std::chrono_literals;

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

TEST(SocketConnection, TheReplyArrivesWholeInPieces) {
  Pair p;
  std::string text(26000, 's');
  text += "\n";
  std::string got;
  std::thread reader([&] {
    char chunk[1000];
    for (ssize_t n; (n = ::read(p.client, chunk, sizeof chunk)) > 0;) got.append(chunk, std::size_t(n));
  });
  write_reply(p.server, text);
  ::shutdown(p.server, SHUT_WR);
  reader.join();
  EXPECT_EQ(got, text);
}

TEST(SocketConnection, APeerOfTheSameUserIsServed) {
  Pair p;
  EXPECT_TRUE(peer_is_own_user(p.server));
}

}  // namespace
