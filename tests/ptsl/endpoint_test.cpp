// The production endpoint: port 31416 of the local machine, by the loopback host name.
// Takes the port's resource lock: nothing else may listen there meanwhile.
#include <gtest/gtest.h>

#include <string>

#include "fake_server.hpp"
#include "ptsl.h"
#include "ptsl_testing.hpp"

namespace {

TEST(PtslEndpoint, ProductionTargetIsLocalPort31416) {
  auto server = ptsl_fake::FakeServer::start(31416);
  if (!server) GTEST_SKIP() << "port 31416 is taken on this machine";
  ptsl::testing::set_target("");  // the production endpoint
  const std::string body = R"({"x":1})";
  size_t len = 0;
  int32_t is_error = 9;
  uint8_t* out = ptsl_send(38, reinterpret_cast<const uint8_t*>(body.data()), body.size(), &len, &is_error);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), len), body);
  EXPECT_EQ(is_error, 0);
  ptsl_free(out, len);
  ASSERT_EQ(server->request_count(), 2u);
  EXPECT_EQ(server->requests()[0].fields.command, 70);
  ptsl::testing::drop_session();
}

}  // namespace
