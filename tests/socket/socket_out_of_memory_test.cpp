// The control socket when memory runs out: the connection that needed the memory is closed, and
// the others are served on. First the waiting room over socket pairs, then the server itself,
// with one allocation of its thread failing, each in turn. Allocations fail on demand through a
// replacement of the global allocation functions.
#include <dirent.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/unix_socket.hpp"
#include "config/schema.hpp"
#include "event_tap/socket/server.hpp"
#include "event_tap/socket/waiting_room.hpp"
#include "main/registry.hpp"

namespace {
thread_local bool refusing = false;  // this thread's allocations fail while set
// The server thread's allocations are counted; the one of number `failing` fails.
thread_local bool counted = false;
std::atomic<long> allocations{0};
std::atomic<long> failing{-1};
}  // namespace

// Blocks from malloc, given back by the operator delete in support/malloc_delete.cpp.
void* operator new(std::size_t n) {
  if (refusing) throw std::bad_alloc();
  if (counted && allocations.fetch_add(1, std::memory_order_relaxed) + 1 == failing.load(std::memory_order_relaxed))
    throw std::bad_alloc();
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}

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
      room.add(servers[i], cases[i].received, WaitingRoom::Clock::now());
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
  room.reply(lines[0].fd, Reply::lasting("OK\n"), WaitingRoom::Clock::now());
  int fds[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  room.add(fds[0], long_part, WaitingRoom::Clock::now());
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

// The descriptors the process has open.
int open_descriptors() {
  int n = 0;
  if (DIR* d = ::opendir("/proc/self/fd")) {
    while (::readdir(d) != nullptr) ++n;
    ::closedir(d);
  }
  return n;
}

// One client of the server: what it got back, and whether the server closed the connection within
// the bound.
struct Outcome {
  std::string reply;
  bool ended = false;
};

Outcome read_reply(int fd, std::chrono::milliseconds bound) {
  Outcome out;
  const auto deadline = std::chrono::steady_clock::now() + bound;
  char chunk[65536];
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) {
      out.ended = true;
      break;
    }
    out.reply.append(chunk, std::size_t(n));
  }
  ::close(fd);
  return out;
}

int connect_sending(const std::string& path, std::string_view bytes) {
  const int fd = zimbrel::base::unix_socket::connect(path).value_or(-1);
  EXPECT_GE(fd, 0);
  if (fd >= 0) {
    EXPECT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size()));
  }
  return fd;
}

TEST(ServerWithoutMemory, WhicheverAllocationFailsEachConnectionIsAnsweredOrClosedAndNoDescriptorIsLeft) {
  char folder[] = "/tmp/zimbrel-oom-XXXXXX";
  ASSERT_NE(::mkdtemp(folder), nullptr);
  const std::string path = std::string(folder) + "/s.sock";
  const int listening = zimbrel::base::unix_socket::bind(path).value_or(-1);
  ASSERT_GE(listening, 0);
  ASSERT_EQ(::listen(listening, 16), 0);
  server.store(listening, std::memory_order_release);
  std::thread([] {
    counted = true;
    serve();
  }).detach();

  // A new table each round, so that its "LIST" (larger than a connection's buffer) is made anew.
  auto publish = [](int round) {
    std::vector<zimbrel::hotkeys::Hotkey> table(1000);
    for (std::size_t i = 0; i < table.size(); ++i) {
      table[i].name = "Binding " + std::to_string(round) + "." + std::to_string(i) + std::string(400, 'n');
      table[i].command = zimbrel::hotkeys::Command{zimbrel::config::Command::Reload};
    }
    std::string list;
    for (const auto& b : table) list += *b.name + "\n";
    EXPECT_TRUE(zimbrel::main::set_registry(std::move(table)));
    return list;
  };
  const std::string schema = std::string(zimbrel::config::schema()) + "\n";
  // One round: a line that comes in two parts (a long one, kept on the heap), a "LIST" taken only
  // once the others are done, "SCHEMA", and an unknown name. Each is answered as it should be or
  // closed without a reply: never left open, never given a wrong or partial reply.
  auto round = [&](int number) {
    const std::string list = publish(number);
    const int parted = connect_sending(path, "RUN A binding whose name is long");
    std::this_thread::sleep_for(20ms);  // in the room, most likely
    const int lister = connect_sending(path, "LIST\n");
    const Outcome schema_got = read_reply(connect_sending(path, "SCHEMA\n"), 3s);
    const Outcome unknown = read_reply(connect_sending(path, "RUN nobody\n"), 3s);
    (void)::send(parted, " enough to need memory\n", 24, MSG_NOSIGNAL);
    const Outcome parted_got = read_reply(parted, 3s);
    const Outcome listed = read_reply(lister, 3s);
    const std::pair<const Outcome&, std::string_view> expected[] = {
        {schema_got, schema}, {unknown, "ERR unknown\n"}, {parted_got, "ERR unknown\n"}, {listed, list}};
    int answered = 0;
    for (const auto& [got, want] : expected) {
      EXPECT_TRUE(got.ended);
      EXPECT_TRUE(got.reply.empty() || got.reply == want) << got.reply.size() << " bytes";
      answered += got.reply.empty() ? 0 : 1;
    }
    return answered;
  };

  const int descriptors = open_descriptors();
  ASSERT_EQ(round(0), 4);  // with memory, all four are answered
  const long needed = allocations.exchange(0);
  ASSERT_GT(needed, 4);
  for (long k = 1; k <= needed + 4; ++k) {
    SCOPED_TRACE("failing allocation " + std::to_string(k) + " of " + std::to_string(needed));
    failing = k;
    round(int(k));
    failing = -1;
    allocations = 0;
    // What the server closed, the clients saw close; nothing else of its is left open.
    for (int wait = 0; wait < 100 && open_descriptors() != descriptors; ++wait) std::this_thread::sleep_for(10ms);
    EXPECT_EQ(open_descriptors(), descriptors);
    if (HasFailure()) break;
  }
  EXPECT_EQ(round(-1), 4);  // and with memory again, all are answered
}

}  // namespace
