#pragma once
// What the fake server answers: rules, matched by command number, consumed in order.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ptsl_fake {

struct Answer {
  enum class Kind {
    status,      // a reply with this status and body (3 and 6 are successes)
    error,       // a failed reply (status 1) carrying `text` as the error JSON
    raw,         // `text` sent as the reply message, byte for byte
    grpc_error,  // the call ends with gRPC status `code` and message `text`
    huge,        // a successful reply whose body is `size` bytes long
    hang,        // no answer until released; then a successful reply with body `text`
  };
  Kind kind = Kind::status;
  std::int32_t status = 3;
  int code = 0;
  std::string text;
  std::size_t size = 0;
};

Answer reply(std::int32_t status, std::string body);
Answer error_reply(std::string error_json);
Answer raw_reply(std::string bytes);
Answer grpc_error(int code, std::string message);
Answer huge_reply(std::size_t size);
Answer hang(std::string body_on_release = "{}");
// A successful reply (status 3) whose body is the content of a fixture file, without its
// final line break; nothing when the file cannot be read.
std::optional<Answer> reply_from_file(const std::string& path);

struct Rule {
  Rule() = default;
  Rule(std::optional<std::int32_t> command_, Answer answer_, bool always_ = false,
       std::optional<std::string> body_ = std::nullopt)
      : command(command_), answer(std::move(answer_)), always(always_), body(std::move(body_)) {}

  std::optional<std::int32_t> command;  // nothing: any command
  Answer answer;
  bool always = false;              // stays in force instead of being used up
  std::optional<std::string> body;  // only for requests with exactly this body (in-process only)
};

// Parses one script line (see README.md); nothing for a blank or comment line.
// On a malformed line `error` says why.
std::optional<Rule> parse_rule(std::string_view line, std::string& error);

}  // namespace ptsl_fake
