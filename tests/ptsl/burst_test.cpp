// Many threads sending at once: the service sees one request at a time, and every caller
// gets its own reply.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "fake_server.hpp"
#include "ptsl.h"
#include "ptsl_testing.hpp"

namespace {

using namespace std::chrono_literals;

struct Outcome {
  bool null = true;
  std::string text;
  int32_t is_error = 99;
};

Outcome send(int32_t command, const std::string& body) {
  Outcome o;
  size_t len = 0;
  uint8_t* out = ptsl_send(command, reinterpret_cast<const uint8_t*>(body.data()), body.size(), &len, &o.is_error);
  if (out != nullptr) {
    o.null = false;
    o.text.assign(reinterpret_cast<const char*>(out), len);
    ptsl_free(out, len);
  }
  return o;
}

TEST(PtslBurst, SixteenThreadsOneRequestInFlight) {
  auto server = ptsl_fake::FakeServer::start();
  ASSERT_NE(server, nullptr);
  ptsl::testing::set_target(server->target());
  // A few error replies force reconnects while other threads wait for the lock.
  for (int t : {2, 9, 15}) {
    server->add(
        {38, ptsl_fake::error_reply(R"({"busy":true})"), false, "{\"thread\":" + std::to_string(t) + ",\"n\":3}"});
  }

  constexpr int kThreads = 16;
  constexpr int kEach = 8;
  std::vector<std::vector<Outcome>> got(kThreads);
  std::atomic<int> ready{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &got, &ready] {
      ready.fetch_add(1);
      while (ready.load() < kThreads) std::this_thread::yield();
      for (int i = 0; i < kEach; ++i) {
        got[t].push_back(send(38, "{\"thread\":" + std::to_string(t) + ",\"n\":" + std::to_string(i) + "}"));
      }
    });
  }
  for (auto& th : threads) th.join();

  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(got[t].size(), static_cast<size_t>(kEach));
    for (int i = 0; i < kEach; ++i) {
      const Outcome& o = got[t][i];
      EXPECT_FALSE(o.null);
      EXPECT_EQ(o.is_error, 0);
      EXPECT_EQ(o.text, "{\"thread\":" + std::to_string(t) + ",\"n\":" + std::to_string(i) + "}");
    }
  }
  EXPECT_EQ(server->max_in_flight(), 1);
  // One registration, plus one per error reply, and one extra attempt per error reply.
  size_t registrations = 0;
  for (const auto& r : server->requests()) registrations += r.fields.command == 70;
  EXPECT_EQ(registrations, 4u);
  EXPECT_EQ(server->request_count(), 4u + kThreads * kEach + 3u);
  ptsl::testing::drop_session();
}

TEST(PtslBurst, UnansweredRequestHoldsBackEveryOther) {
  auto server = ptsl_fake::FakeServer::start();
  ASSERT_NE(server, nullptr);
  ptsl::testing::set_target(server->target());
  server->add({38, ptsl_fake::hang(R"({"late":1})")});

  Outcome first, second;
  std::thread a([&] { first = send(38, "{}"); });
  ASSERT_TRUE(server->wait_for_held(1, 10s));
  const std::uint64_t waits = ptsl::testing::session_waits();
  std::thread b([&] { second = send(38, R"({"b":2})"); });
  // The second caller waits for the lock: the service sees nothing more meanwhile.
  for (auto give_up = std::chrono::steady_clock::now() + 10s;
       ptsl::testing::session_waits() == waits && std::chrono::steady_clock::now() < give_up;) {
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_EQ(ptsl::testing::session_waits(), waits + 1);
  EXPECT_EQ(server->request_count(), 2u);  // registration and the held request
  server->release();
  a.join();
  b.join();
  EXPECT_EQ(first.text, R"({"late":1})");
  EXPECT_EQ(second.text, R"({"b":2})");
  EXPECT_EQ(server->request_count(), 3u);
  EXPECT_EQ(server->max_in_flight(), 1);
  ptsl::testing::drop_session();
}

}  // namespace
