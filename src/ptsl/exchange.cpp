/*
 * Wraps the transport's ptsl_send and ptsl_free. Reply owns the returned buffer and frees it in
 * its destructor. send copies the text and reports both a missing reply and an error reply as
 * SendFailed, without logging. check_reply, used by the typed calls, logs an error reply and
 * returns PtCommandFailed.
 */
#include "ptsl/exchange.hpp"

#include <fmt/format.h>

#include <cstring>
#include <new>

#include "base/log.hpp"
#include "ptsl.h"

namespace zimbrel::ptsl {

Reply::~Reply() {
  if (data_ != nullptr) ptsl_free(data_, size_);
}

Reply transport_send(std::int32_t command, std::string_view body) {
  std::size_t len = 0;
  // This starts at 1, so the reply counts as an error unless ptsl_send sets it to 0.
  std::int32_t is_error = 1;
  std::uint8_t* out =
      ptsl_send(command, reinterpret_cast<const std::uint8_t*>(body.data()), body.size(), &len, &is_error);
  // Without a buffer the size is forced to 0, so text() is an empty view.
  return Reply(out, out == nullptr ? 0 : len, is_error != 0);
}

Result<std::string> send(std::int32_t command, std::string_view body) {
  const Reply reply = transport_send(command, body);
  if (!reply.received()) return fail(Error::SendFailed);
  std::string copy;
  try {
    copy.assign(reply.text());
  } catch (const std::bad_alloc&) {
    return fail(Error::OutOfMemory);
  }
  // Unlike check_reply, an error reply here is not logged.
  if (reply.error()) return fail(Error::SendFailed);
  return copy;
}

void log_command_error(std::int32_t command, std::string_view reply) {
  // An allocation failure while formatting must not escape, since callers still return their own
  // error.
  try {
    log::print("PTSL error ({}): {}\n", command, reply);
  } catch (const std::bad_alloc&) {
    // The line is lost; the command still ends with its error.
  }
}

Status check_reply(std::int32_t command, const Reply& reply) {
  if (!reply.received()) return fail(Error::SendFailed);
  if (reply.error()) {
    log_command_error(command, reply.text());
    return fail(Error::PtCommandFailed);
  }
  return {};
}

Status sendTyped(Command c) { return command(c, Empty{}); }

}  // namespace zimbrel::ptsl
