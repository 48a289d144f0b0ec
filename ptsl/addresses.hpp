#pragma once
// How many addresses gRPC tries for a target. Its pick-first policy tries them one after another
// and gives each up to its connect deadline, so a connect on a working transport can last that
// many deadlines before it fails.
#include <cstddef>
#include <string_view>

namespace ptsl {

// The addresses of `target`: the entries of an "ipv4:" or "ipv6:" list; one for an address
// literal or a local socket; for a host name, the lines of `hosts` (a hosts file) that name it,
// which gRPC's resolver reads before any name server, or two when none does (the name then comes
// from a name server, which answers the loopback name with an address of each family). Never zero.
std::size_t addresses_of(std::string_view target, std::string_view hosts);

// The same with the system's hosts file (read without waiting: a file that is not a regular one
// is taken as empty).
std::size_t addresses_of(std::string_view target);

}  // namespace ptsl
