/*
 * Turns one control-socket request into an Answer. A request line is trimmed and decided into a
 * Request, and the Request's verb picks the reply. LIST and SCHEMA only reply. RUN looks up a
 * binding by name. EXEC parses JSON into a command. An accepted RUN or EXEC also sets the worker
 * kind and a copy of the command for the caller to start.
 */
#include "event_tap/socket/answer.hpp"

#include <new>
#include <string>

#include "base/never_destroyed.hpp"
#include "config/json.hpp"
#include "config/json_options.hpp"
#include "config/schema.hpp"
#include "event_tap/socket/request.hpp"

namespace zimbrel::event_tap::socket {

Result<hotkeys::Command> parse_command(std::string_view json_text) {
  // Running out of memory while reading becomes an OutOfMemory result instead of an exception, so
  // an EXEC that cannot be read this way is answered with reply_parse.
  try {
    return config::json::read_command(json_text, config::request_policy);
  } catch (const std::bad_alloc&) {
    return fail(Error::OutOfMemory);
  }
}

namespace {

bool listed(const hotkeys::Hotkey& b) { return b.name && b.command; }

// The schema and its newline, made at the first "SCHEMA" and kept for the process (never
// destroyed), as the schema itself is.
std::string_view schema_line() {
  static base::NeverDestroyed<std::string> text([] {
    std::string out;
    out.reserve(config::schema().size() + 1);
    out.append(config::schema()).push_back('\n');
    return out;
  }());
  return *text;
}

}  // namespace

Reply list_reply(std::span<const hotkeys::Hotkey> bindings) {
  // The first pass sums each listed name plus its newline, so the reserve is exact: the names "a"
  // and "bc" give 2 + 3 = 5 bytes.
  std::size_t size = 0;
  for (const hotkeys::Hotkey& b : bindings) {
    if (listed(b)) size += b.name->size() + 1;
  }
  // With no listed binding, the reply is an empty Reply and no text is made.
  if (size == 0) return {};
  std::string text;
  text.reserve(size);  // exactly: the text is kept for as long as its table
  for (const hotkeys::Hotkey& b : bindings) {
    if (listed(b)) text.append(*b.name).push_back('\n');
  }
  return Reply::shared(std::move(text));
}

Answer answer(std::string_view line, std::span<const hotkeys::Hotkey> bindings) {
  return answer(decide(trim(line)), bindings);
}

Answer answer(const Request& request, std::span<const hotkeys::Hotkey> bindings) {
  Answer out;
  switch (request.verb) {
    case Verb::list: out.reply = list_reply(bindings); return out;
    case Verb::schema: out.reply = Reply::lasting(schema_line()); return out;
    case Verb::run:
      // Only the first binding with that name counts. A named binding without a command still gets
      // OK, but no worker starts.
      for (const hotkeys::Hotkey& b : bindings) {
        if (!b.name || *b.name != request.argument) continue;
        out.reply = Reply::lasting(reply_ok);
        if (b.command) {
          out.worker = Worker::run;
          out.command = *b.command;
        }
        return out;
      }
      out.reply = Reply::lasting(reply_unknown);
      return out;
    case Verb::exec:
      if (Result<hotkeys::Command> command = parse_command(request.argument)) {
        out.reply = Reply::lasting(reply_ok);
        out.worker = Worker::exec;
        out.command = std::move(*command);
      } else {
        out.reply = Reply::lasting(reply_parse);
      }
      return out;
    // Bad requests, and any verb value outside the enum, leave the switch and get
    // reply_bad_request.
    case Verb::bad_request: break;
  }
  out.reply = Reply::lasting(reply_bad_request);
  return out;
}

}  // namespace zimbrel::event_tap::socket
