// The waiting room when memory runs out, over socket pairs: the connection that needed the memory
// is closed, and the others are served on. Allocations fail on demand through a replacement of
// the global allocation functions, for the test's own thread only.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "event_tap/socket/waiting_room.hpp"

namespace {
thread_local bool refusing = false;  // this thread's allocations fail while set
}  // namespace

void* operator new(std::size_t n) {
  if (refusing) throw std::bad_alloc();
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

using namespace zimbrel::event_tap::socket;
using namespace std::chrono_literals;

namespace {

// Allocations fail for as long as it lives.
struct NoMemory {
  NoMemory() { refusing = true; }
  ~NoMemory() { refusing = false; }
};

bool closed(int client) {
  char byte;
  return ::recv(client, &byte, 1, MSG_DONTWAIT) == 0;
}

TEST(WaitingRoomWithoutMemory, TheConnectionThatNeedsMemoryIsClosedAndTheOthersAreServed) {
  // Text longer than a string holds without the heap, and text that fits.
  const std::string long_part = "RUN A binding with a long";
  struct Case {
    const char* what;
    std::string received;  // when it joins the room (without memory)
    std::string sends;     // then (without memory)
    bool served;
  };
  const Case cases[] = {
      {"joins with a long part of its line", long_part, " name\n", false},
      {"its line grows long while it waits", "RUN", " A binding with a long name", false},
      {"its line comes whole and long", "", long_part + " name\n", false},
      {"a short line needs nothing", "LI", "ST\n", true},
  };
  WaitingRoom room(8);
  std::vector<int> servers, clients;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    servers.push_back(fds[0]);
    clients.push_back(fds[1]);
  }
  {
    NoMemory none;
    for (std::size_t i = 0; i < std::size(cases); ++i)
      room.add(servers[i], cases[i].received, WaitingRoom::Clock::now() + 1h);
  }
  // The rest of each line (to a connection already closed, it goes nowhere).
  for (std::size_t i = 0; i < clients.size(); ++i)
    (void)::send(clients[i], cases[i].sends.data(), cases[i].sends.size(), MSG_NOSIGNAL);
  std::vector<pollfd> polled;
  room.watch(polled);
  ASSERT_GT(::poll(polled.data(), polled.size(), 1000), 0);
  std::vector<WaitingRoom::Line> lines;
  lines.reserve(8);
  {
    NoMemory none;
    room.step(polled.data(), WaitingRoom::Clock::now(), lines);
  }
  EXPECT_EQ(room.size(), 0u);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].text, "LIST");
  for (std::size_t i = 0; i < clients.size(); ++i) {
    SCOPED_TRACE(cases[i].what);
    EXPECT_EQ(closed(clients[i]), !cases[i].served);
  }
  // And with memory again, a long line is served.
  room.reply(lines[0].fd, "OK\n", WaitingRoom::Clock::now() + 1h);
  int fds[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  room.add(fds[0], long_part, WaitingRoom::Clock::now() + 1h);
  ASSERT_EQ(::send(fds[1], " name\n", 6, MSG_NOSIGNAL), 6);
  polled.clear();
  room.watch(polled);
  ASSERT_GT(::poll(polled.data(), polled.size(), 1000), 0);
  lines.clear();
  room.step(polled.data(), WaitingRoom::Clock::now(), lines);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].text, long_part + " name");
  ::close(lines[0].fd);
  ::close(fds[1]);
  for (int fd : clients) ::close(fd);
}

}  // namespace
