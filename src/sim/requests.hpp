#pragma once
// The requests of the desktop's control socket (control_socket.hpp): one table of rows, each
// with its verb, its arguments, its help and its answer. The table makes the dispatch, the
// usage errors ("ERR usage: <verb> <arguments>") and the help that `zimbrel-desktop help`
// prints.
#include <cstddef>
#include <limits>
#include <span>
#include <string>
#include <string_view>

#include "sim/desktop.hpp"
#include "sim/request_line.hpp"

namespace zimbrel::sim {

inline constexpr std::size_t any_count = std::numeric_limits<std::size_t>::max();

struct DesktopRequest {
  std::string_view verb;
  std::string_view arguments;  // as usage errors and the help write them
  std::string_view help;       // what it does and answers; a "\n" starts a further help line
  std::size_t min_args = 0;    // words after the verb
  std::size_t max_args = 0;    // any_count: no bound
  std::string (*answer)(SimDesktop& desktop, const RequestLine& request) = nullptr;
  std::string (*more_help)() = nullptr;  // help lines made elsewhere (the ui verbs)
};

std::span<const DesktopRequest> desktop_requests();

// Answers one request line (without its line end): "OK..." or "ERR <reason>", each line ended.
std::string handle_desktop_request(SimDesktop& desktop, std::string_view line);

// The requests as `zimbrel-desktop help` lists them.
std::string desktop_help();

}  // namespace zimbrel::sim
