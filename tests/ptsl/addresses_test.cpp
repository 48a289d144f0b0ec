// How many addresses gRPC tries for a target, which the connect's bound follows: an address list
// counted, a host name's lines in the hosts file, and two where the hosts file has none.
#include <gtest/gtest.h>

#include <cstddef>
#include <string_view>

#include "addresses.hpp"

namespace {

constexpr std::string_view hosts = R"(# loopback
127.0.0.1	localhost
::1     ip6-localhost LocalHost  # the name again, in other case
127.0.0.2 other # localhost
fe00::0 ip6-localnet
   127.0.1.1   box.local box
)";

TEST(PtslAddresses, CountedFromTheTargetOrTheHostsFile) {
  const struct {
    std::string_view target;
    std::size_t addresses;
  } cases[] = {
      {"dns:///localhost:31416", 2},  // two lines, one in other case; a name in a comment is none
      {"localhost:31416", 2},
      {"dns:localhost:31416", 2},
      {"dns://127.0.0.53:53/localhost:31416", 2},  // the name server named, then the name
      {"dns:///box:1", 1},
      {"dns:///box", 1},         // gRPC's default port
      {"dns:///unlisted:1", 2},  // from a name server: an address of each family
      {"dns:///127.0.0.1:1", 1},
      {"dns:///[::1]:1", 1},
      {"ipv4:127.0.0.1:1", 1},
      {"ipv4:127.0.0.1:1,127.0.0.2:1,127.0.0.3:1", 3},
      {"ipv6:[::1]:1,[::1]:2", 2},
      {"unix:/tmp/socket", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(ptsl::addresses_of(c.target, hosts), c.addresses) << c.target;
}

}  // namespace
