#pragma once
// The requests a fake server received as text to compare with golden text: one line per
// request, "<command> <body>", in order of arrival.
#include <string>
#include <vector>

#include "fake_server.hpp"

namespace ptsl_fake {

// Requests that did not decode show as "? (undecodable)"; a request without a body as
// "<command> (none)". With `skip_registration`, command 70 is left out.
std::string body_log(const std::vector<Received>& requests, bool skip_registration = false);

}  // namespace ptsl_fake
