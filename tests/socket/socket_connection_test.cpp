// Reading a request line from a connection and writing the reply, over a socket pair.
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
  void send(std::string_view text) const { ASSERT_EQ(::write(client, text.data(), text.size()), ssize_t(text.size())); }
};

std::array<char, line_buffer_size> buffer;

TEST(SocketConnection, ALineArrivingInPiecesIsReadUpToItsNewline) {
  Pair p;
  std::thread writer([&] {
    p.send("LI");
    std::this_thread::sleep_for(20ms);
    p.send("ST\r\nSCHEMA\n");
  });
  Frame f = read_request(p.server, buffer, 2000ms);
  writer.join();
  EXPECT_EQ(f.state, Framing::line);
  EXPECT_EQ(f.line, "LIST\r");
}

TEST(SocketConnection, EndOfStreamServesTheBytesReceived) {
  Pair p;
  p.send("LIST");
  ::shutdown(p.client, SHUT_WR);
  Frame f = read_request(p.server, buffer, 2000ms);
  EXPECT_EQ(f.state, Framing::line);
  EXPECT_EQ(f.line, "LIST");
}

TEST(SocketConnection, ClosedWithoutBytesTooLongAndIdleAreDropped) {
  {
    Pair p;
    ::close(p.client);
    p.client = -1;
    EXPECT_EQ(read_request(p.server, buffer, 2000ms).state, Framing::drop);
  }
  {
    Pair p;
    p.send(std::string(line_buffer_size, 'x'));
    EXPECT_EQ(read_request(p.server, buffer, 2000ms).state, Framing::drop);
  }
  {
    Pair p;
    p.send(std::string(line_buffer_size - 1, 'x') + "\n");
    Frame f = read_request(p.server, buffer, 2000ms);
    EXPECT_EQ(f.state, Framing::line);
    EXPECT_EQ(f.line.size(), line_buffer_size - 1);
  }
  {
    // A client that trickles bytes without a newline is held to the bound as a whole.
    Pair p;
    std::thread trickle([&] {
      for (int i = 0; i < 6; ++i) {
        if (::write(p.client, "x", 1) != 1) return;
        std::this_thread::sleep_for(40ms);
      }
    });
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(read_request(p.server, buffer, 100ms).state, Framing::drop);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    trickle.join();
  }
}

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
