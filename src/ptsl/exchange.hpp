#pragma once
// How the command layer talks to the scripting service through the transport's C interface
// (ptsl_send, ptsl_free): a call is a request and its reply, and no state outlives it. No
// retry here either, since the transport already repeats a failed command on a new session.
//
// Two ways in:
// - `send` takes a ready body and hands back a copy of the reply text, for the raw scanners.
//   A missing reply and an error reply alike come back as SendFailed, silently.
// - the typed calls (`command`, `request`, and operations.hpp on top of them) write the body
//   from a request record and read the reply into a reply record. A missing reply is
//   SendFailed; an error reply prints "PTSL error (<number>): <reply>" and is PtCommandFailed.
// Whichever way a call ends, the transport gets its reply buffer back once, before we return.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "ptsl/body_writer.hpp"
#include "ptsl/commands.hpp"
#include "ptsl/reply_reader.hpp"
#include "ptsl/requests.hpp"

namespace zimbrel::ptsl {

// A reply buffer of the transport, handed back when this goes.
class Reply {
 public:
  Reply(std::uint8_t* data, std::size_t size, bool error) : data_(data), size_(size), error_(error) {}
  ~Reply();
  Reply(const Reply&) = delete;
  Reply& operator=(const Reply&) = delete;

  // False when the transport gave no reply at all.
  bool received() const { return data_ != nullptr; }
  // An error reply (Pro Tools refused the command).
  bool error() const { return error_; }
  std::string_view text() const { return {reinterpret_cast<const char*>(data_), size_}; }

 private:
  std::uint8_t* data_;
  std::size_t size_;
  bool error_;
};

// One call of ptsl_send.
Reply transport_send(std::int32_t command, std::string_view body);

// `ptsl.send`: the reply's raw text, or SendFailed (no reply, or an error reply), or
// OutOfMemory (the copy).
Result<std::string> send(std::int32_t command, std::string_view body);

// One line on standard error, written whole: "PTSL error (<command>): <reply>\n".
void log_command_error(std::int32_t command, std::string_view reply);

// A typed exchange's reply, checked: SendFailed without one, PtCommandFailed (after the
// "PTSL error (" line) for an error reply.
Status check_reply(std::int32_t command, const Reply& reply);

// `ptsl.sendTyped`: the body "{}", no reply read.
Status sendTyped(Command command);

// A typed exchange without a reply record: the request's body written, the reply checked
// and not read.
template <class Req>
Status command(Command c, const Req& request) {
  auto body = write_body(request);
  if (!body) return std::unexpected<Error>(body.error());
  const Reply reply = transport_send(number(c), *body);
  return check_reply(number(c), reply);
}

// A typed exchange with a reply record: the reply read as a Rep.
template <class Rep, class Req>
Result<Rep> request(Command c, const Req& request) {
  auto body = write_body(request);
  if (!body) return std::unexpected<Error>(body.error());
  const Reply reply = transport_send(number(c), *body);
  if (auto st = check_reply(number(c), reply); !st) return std::unexpected<Error>(st.error());
  return read_reply<Rep>(reply.text());
}

// The three builders: operations with their command number and records fixed.
template <Command C, class Req>
constexpr auto makeCmdNoRes() {
  return [](const Req& r) -> Status { return command(C, r); };
}
template <Command C, class Rep>
constexpr auto makeNoReqCmd() {
  return []() -> Result<Rep> { return request<Rep>(C, Empty{}); };
}
template <Command C, class Req, class Rep>
constexpr auto makeReqCmd() {
  return [](const Req& r) -> Result<Rep> { return request<Rep>(C, r); };
}

}  // namespace zimbrel::ptsl
