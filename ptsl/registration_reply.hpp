#pragma once
// Reading the service's answer to registration: the whole text must be one JSON value;
// the session identifier is the string member "session_id" of a top-level object.
#include <optional>
#include <string>
#include <string_view>

namespace ptsl {

// The session identifier (empty when the reply names none, or names it with something
// other than a string); nothing when the text is not valid JSON, `error` then holding
// the JSON reader's message.
std::optional<std::string> read_session_id(std::string_view reply, std::string& error);

}  // namespace ptsl
