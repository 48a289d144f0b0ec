/*
 * Estimates how many addresses gRPC will try for a connect target. addresses_of settles schemes
 * first: an "ipv4:" or "ipv6:" list counts its entries, and a "unix:" or "unix-abstract:" target
 * counts one. Otherwise it strips any "dns:" prefix and authority, takes the host, and counts one
 * for an address literal. For a name, it counts the hosts-file lines naming it, or two when none
 * do. The one-argument overload reads the hosts file through hosts_file, which returns empty text
 * for a missing or non-regular file.
 */
#include "addresses.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "base/unique_fd.hpp"

namespace ptsl {
namespace {

constexpr std::size_t kFromANameServer = 2;
// Only the first 1 MiB of the hosts file is read, so names on later lines are not counted.
constexpr std::size_t kHostsFileLimit = 1 << 20;
constexpr char kHostsFile[] = "/etc/hosts";

bool same_name(std::string_view a, std::string_view b) {
  // Compares bytes without regard to ASCII case; names of different lengths never match.
  return std::ranges::equal(a, b, [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

bool starts_with_scheme(std::string_view target, std::string_view scheme) {
  return target.size() >= scheme.size() && same_name(target.substr(0, scheme.size()), scheme);
}

// The host of "host:port", "[v6]:port" or "host" (gRPC's default port then).
std::string_view host_of(std::string_view name) {
  if (name.starts_with('[')) {
    const auto close = name.find(']');
    // "[::1]:50051" gives "::1"; with no closing bracket, everything after '[' is taken.
    return close == std::string_view::npos ? name.substr(1) : name.substr(1, close - 1);
  }
  // An IPv6 literal without brackets has more than one colon and no port.
  if (std::ranges::count(name, ':') > 1) return name;
  // "localhost:31416" gives "localhost"; with no colon, find returns npos and the whole name is
  // kept.
  return name.substr(0, name.find(':'));
}

bool is_address(std::string_view host) {
  const std::string text(host);
  unsigned char bytes[sizeof(in6_addr)];
  return ::inet_pton(AF_INET, text.c_str(), bytes) == 1 || ::inet_pton(AF_INET6, text.c_str(), bytes) == 1;
}

// The lines of a hosts file that give an address to `host`.
std::size_t lines_naming(std::string_view hosts, std::string_view host) {
  std::size_t count = 0;
  while (!hosts.empty()) {
    const auto end = hosts.find('\n');
    std::string_view line = hosts.substr(0, end);
    // A last line with no newline consumes the rest, so the loop ends.
    hosts.remove_prefix(end == std::string_view::npos ? hosts.size() : end + 1);
    line = line.substr(0, line.find('#'));
    bool address = true;  // the first field is the address, the others its names
    bool named = false;
    while (!line.empty()) {
      const auto start = line.find_first_not_of(" \t\r");
      if (start == std::string_view::npos) break;
      line.remove_prefix(start);
      const auto field_end = line.find_first_of(" \t\r");
      const std::string_view field = line.substr(0, field_end);
      line.remove_prefix(field.size());
      // The first field is the address and is never matched; a line naming the host twice still
      // counts once.
      if (!address && same_name(field, host)) named = true;
      address = false;
    }
    if (named) ++count;
  }
  return count;
}

std::string hosts_file() {
  const zimbrel::base::UniqueFd fd(::open(kHostsFile, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  struct stat st {};
  if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  std::string text(std::min<std::size_t>(static_cast<std::size_t>(st.st_size), kHostsFileLimit), '\0');
  std::size_t got = 0;
  while (got < text.size()) {
    const ssize_t n = ::read(fd.get(), text.data() + got, text.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  // The file may have shrunk since fstat, so the text keeps only the bytes actually read.
  text.resize(got);
  return text;
}

}  // namespace

std::size_t addresses_of(std::string_view target, std::string_view hosts) {
  for (const std::string_view list : {"ipv4:", "ipv6:"}) {
    if (starts_with_scheme(target, list)) return 1 + static_cast<std::size_t>(std::ranges::count(target, ','));
  }
  if (starts_with_scheme(target, "unix:") || starts_with_scheme(target, "unix-abstract:")) return 1;
  // "dns:///host:port", "dns://name-server/host:port", "dns:host:port", or "host:port" alone.
  std::string_view name = target;
  if (starts_with_scheme(name, "dns:")) {
    name.remove_prefix(4);
    if (name.starts_with("//")) {
      name.remove_prefix(2);
      const auto slash = name.find('/');
      name.remove_prefix(slash == std::string_view::npos ? name.size() : slash + 1);
    }
  }
  const std::string_view host = host_of(name);
  if (is_address(host)) return 1;
  const std::size_t named = lines_naming(hosts, host);
  return named > 0 ? named : kFromANameServer;
}

std::size_t addresses_of(std::string_view target) { return addresses_of(target, hosts_file()); }

}  // namespace ptsl
