// The connections that wait on their client, over socket pairs: a line that comes in pieces, the
// end of the stream, a line too long, a reply past the connection's buffer, the time a line has,
// the pace a reply must be taken at, and the bound on their number.
#include "event_tap/socket/waiting_room.hpp"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "event_tap/socket/connection.hpp"
#include "event_tap/socket/request.hpp"

using namespace zimbrel::event_tap::socket;
using namespace std::chrono_literals;

namespace {

using Clock = WaitingRoom::Clock;

class Room : public ::testing::Test {
 protected:
  ~Room() override {
    for (int fd : clients_) ::close(fd);
  }

  // A new connection in the room that has sent `received`; returns the client's end.
  int arrive(std::string_view received = "", Clock::time_point arrived = Clock::now()) {
    int fds[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    room_.add(fds[0], received, arrived);
    clients_.push_back(fds[1]);
    return fds[1];
  }
  // A connection answered with `text` from `began`; returns the client's end.
  int answered(const std::string& text, Clock::time_point began = Clock::now()) {
    int fds[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    room_.reply(fds[0], Reply::shared(text), began);
    clients_.push_back(fds[1]);
    return fds[1];
  }
  // One turn of the server's loop at `now`, with whatever has arrived by now.
  std::size_t turn(Clock::time_point now = Clock::now()) {
    std::vector<pollfd> polled;
    room_.watch(polled);
    EXPECT_GE(::poll(polled.data(), polled.size(), 0), 0);
    std::vector<WaitingRoom::Line> lines;
    const std::size_t left = room_.step(polled.data(), now, lines);
    for (WaitingRoom::Line& line : lines) {
      served_.push_back(line.text);
      ::close(line.fd);
    }
    return left;
  }
  // Whether the room has closed the connection of `client` (without a reply).
  static bool closed(int client) {
    char byte;
    return ::recv(client, &byte, 1, MSG_DONTWAIT) == 0;
  }

  WaitingRoom room_{4};
  std::vector<std::string> served_;
  std::vector<int> clients_;
};

void send_all(int fd, std::string_view text) {
  ASSERT_EQ(::send(fd, text.data(), text.size(), 0), ssize_t(text.size()));
}

// What the client has received so far (at most `most` bytes), without waiting.
std::string drain(int fd, std::size_t most = std::size_t(-1)) {
  std::string got;
  char chunk[65536];
  for (ssize_t n;
       most > got.size() && (n = ::recv(fd, chunk, std::min(sizeof chunk, most - got.size()), MSG_DONTWAIT)) > 0;)
    got.append(chunk, std::size_t(n));
  return got;
}

// A reply far past what a socket pair's buffer holds.
std::string long_reply(std::size_t size = 4u << 20) {
  std::string text;
  for (int i = 0; text.size() < size; ++i) text += "Binding " + std::to_string(i) + "\n";
  return text;
}

TEST_F(Room, ALineInPiecesIsServedOnceItsNewlineArrives) {
  const int first = arrive();
  const int second = arrive("LI");  // read before it joined
  send_all(first, "LI");
  EXPECT_EQ(turn(), 0u);
  EXPECT_EQ(room_.size(), 2u);
  send_all(first, "ST\r\nSCHEMA\n");
  send_all(second, "ST\n");
  EXPECT_EQ(turn(), 2u);
  EXPECT_EQ(served_, (std::vector<std::string>{"LIST\r", "LIST"}));
  EXPECT_EQ(room_.size(), 0u);
}

TEST_F(Room, TheEndOfTheStreamServesWhatCameAndTooMuchIsDropped) {
  struct Case {
    std::string bytes;
    bool end_sending;
    std::optional<std::string> line;  // nothing: closed without a reply
  };
  const Case cases[] = {
      {"LIST", true, "LIST"},
      {"", true, std::nullopt},
      {std::string(line_buffer_size - 1, 'x') + "\n", false, std::string(line_buffer_size - 1, 'x')},
      {std::string(line_buffer_size, 'x'), false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes.size());
    served_.clear();
    const int client = arrive();
    send_all(client, c.bytes);
    if (c.end_sending) ::shutdown(client, SHUT_WR);
    EXPECT_EQ(turn(), 1u);
    if (c.line) {
      EXPECT_EQ(served_, std::vector{*c.line});
    } else {
      EXPECT_TRUE(served_.empty());
      EXPECT_TRUE(closed(client));
    }
  }
}

TEST_F(Room, AConnectionNotDoneByItsDeadlineIsClosed) {
  static_assert(request_time_limit == 5s);
  const Clock::time_point start = Clock::now();
  const int silent = arrive("", start);
  const int slow = arrive("", start + 1s);
  send_all(slow, "LI");
  EXPECT_EQ(turn(start + 4s), 0u);
  EXPECT_EQ(room_.next_deadline(), start + 5s);
  EXPECT_EQ(turn(start + 5s), 1u);
  EXPECT_TRUE(closed(silent));
  EXPECT_FALSE(closed(slow));
  EXPECT_EQ(turn(start + 7s), 1u);  // its first bytes do not extend its bound
  EXPECT_TRUE(closed(slow));
  EXPECT_TRUE(served_.empty());
  EXPECT_EQ(room_.next_deadline(), std::nullopt);
}

TEST_F(Room, PastItsBoundTheConnectionThatWaitedLongestIsClosed) {
  std::vector<int> clients;
  for (int i = 0; i < 6; ++i) clients.push_back(arrive());
  EXPECT_EQ(room_.size(), 4u);
  EXPECT_TRUE(closed(clients[0]));
  EXPECT_TRUE(closed(clients[1]));
  for (int i = 2; i < 6; ++i) EXPECT_FALSE(closed(clients[i])) << i;
  send_all(clients[5], "LIST\n");
  EXPECT_EQ(turn(), 1u);
  EXPECT_EQ(served_, std::vector<std::string>{"LIST"});
}

TEST_F(Room, AReplyPastTheBufferIsSentAsTheClientTakesIt) {
  const std::string reply = long_reply();
  const int client = answered(reply);
  EXPECT_EQ(room_.size(), 1u);  // the client has not taken it all
  std::string got;
  for (int round = 0; room_.size() == 1 && round < 10000; ++round) {
    got += drain(client);
    turn();
  }
  EXPECT_EQ(room_.size(), 0u);
  got += drain(client);
  EXPECT_EQ(got, reply);
  EXPECT_TRUE(closed(client));
  EXPECT_TRUE(served_.empty());
}

TEST_F(Room, AReplyNotTakenByItsDeadlineIsClosedWithoutTheRest) {
  static_assert(reply_grace == 5s);
  const Clock::time_point start = Clock::now();
  const std::string reply = long_reply();
  const int stalled = answered(reply, start);
  const int whole = answered("OK\n", start);  // taken at once: not held
  EXPECT_EQ(room_.size(), 1u);
  EXPECT_EQ(drain(whole), "OK\n");
  EXPECT_TRUE(closed(whole));
  EXPECT_EQ(turn(start + 4s), 0u);
  EXPECT_EQ(room_.next_deadline(), start + 5s);
  EXPECT_EQ(turn(start + 5s), 1u);
  const std::string got = drain(stalled);  // what it was sent before the close
  EXPECT_TRUE(closed(stalled));
  EXPECT_LT(got.size(), reply.size());
  EXPECT_EQ(got, reply.substr(0, got.size()));
}

TEST_F(Room, AReplyTakenAtPaceIsSentWholeHoweverLongItTakes) {
  // The client takes at its own pace, one turn every tenth of a second (of the room's clock). What
  // the socket pair holds counts as taken, so a client is sent its buffer's worth ahead.
  static_assert(reply_grace == 5s);
  const std::string reply = long_reply(1u << 20);
  struct Case {
    const char* what;
    std::size_t per_second;      // taken while it reads
    Clock::duration reads_for;   // then it takes nothing
    bool whole;                  // else closed without the rest...
    Clock::duration not_before;  // ... this long after the reply began at the earliest
    Clock::duration not_after;   // ... and at the latest
  };
  const Case cases[] = {
      {"steady, 80 KB a second", 80'000, 1h, true, {}, {}},
      {"just above the pace", reply_pace + reply_pace / 8, 1h, true, {}, {}},
      {"below the pace, never idle", 40'000, 1h, false, 5s, 12s},
      {"quick, then nothing: 5 seconds after the last it took", 200'000, 3s, false, 5s + 100ms, 8s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Clock::time_point start = Clock::now();
    const int client = answered(reply, start);
    std::string got;
    std::optional<Clock::duration> left;  // the room, after this long
    for (Clock::duration t = 100ms; !left && t < 60s; t += 100ms) {
      if (t <= c.reads_for) {
        const auto due = static_cast<std::size_t>(std::chrono::duration<double>(t).count() * double(c.per_second));
        if (due > got.size()) got += drain(client, due - got.size());
      }
      if (turn(start + t) == 1) left = t;
    }
    ASSERT_TRUE(left);
    got += drain(client);
    EXPECT_TRUE(closed(client));
    if (c.whole) {
      EXPECT_EQ(got, reply);
    } else {
      EXPECT_LT(got.size(), reply.size());
      EXPECT_EQ(got, reply.substr(0, got.size()));
      EXPECT_GE(*left, c.not_before);
      EXPECT_LE(*left, c.not_after);
    }
  }
}

TEST_F(Room, EachConnectionWaitsUnderItsOwnDeadline) {
  const Clock::time_point start = Clock::now();
  const int replying = answered(long_reply(), start);
  EXPECT_EQ(room_.next_deadline(), start + reply_grace);
  const int line = arrive("", start + 1s);
  // The reply is taken, a buffer's worth at a time, well above the pace: its grace runs from the
  // last time.
  for (Clock::duration t : {2000ms, 2500ms, 3000ms}) {
    drain(replying);
    EXPECT_EQ(turn(start + t), 0u);
  }
  // The line that came after it is now the first to go.
  EXPECT_EQ(room_.next_deadline(), start + 1s + request_time_limit);
  EXPECT_EQ(turn(start + 1s + request_time_limit), 1u);
  EXPECT_TRUE(closed(line));
  EXPECT_FALSE(closed(replying));
  EXPECT_EQ(room_.next_deadline(), start + 3s + reply_grace);
  EXPECT_EQ(turn(start + 3s + reply_grace), 1u);
  drain(replying);
  EXPECT_TRUE(closed(replying));
}

TEST_F(Room, PastTheBoundALineStillComingGivesWayBeforeAReplyUnderWay) {
  const int first = arrive();
  const int reply = answered(long_reply());
  const int second = arrive();
  arrive();
  EXPECT_EQ(room_.size(), 4u);
  arrive();  // past the bound: the line that waited longest goes
  EXPECT_TRUE(closed(first));
  EXPECT_FALSE(closed(reply));
  arrive();  // and the next line, though the reply waited longer
  EXPECT_TRUE(closed(second));
  EXPECT_FALSE(closed(reply));
  EXPECT_EQ(room_.size(), 4u);
  // Replies take the places of the lines; with only replies left, the one that began first goes.
  std::vector<int> replies;
  for (int i = 0; i < 3; ++i) replies.push_back(answered(long_reply()));
  EXPECT_FALSE(closed(reply));
  replies.push_back(answered(long_reply()));
  drain(reply);
  EXPECT_TRUE(closed(reply));
  for (int r : replies) EXPECT_FALSE(closed(r));
}

}  // namespace
