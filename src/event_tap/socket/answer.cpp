#include "event_tap/socket/answer.hpp"

#include <new>

#include "config/json.hpp"
#include "config/json_options.hpp"
#include "config/schema.hpp"
#include "event_tap/socket/request.hpp"

namespace zimbrel::event_tap::socket {

Result<hotkeys::Command> parse_command(std::string_view json_text) {
  try {
    return config::json::read_command(json_text, config::request_policy);
  } catch (const std::bad_alloc&) {
    return fail(Error::OutOfMemory);
  }
}

Answer answer(std::string_view line, std::span<const hotkeys::Hotkey> bindings) {
  Request request = decide(trim(line));
  Answer out;
  switch (request.verb) {
    case Verb::list:
      for (const hotkeys::Hotkey& b : bindings) {
        if (b.name && b.command) out.reply.append(*b.name).push_back('\n');
      }
      return out;
    case Verb::schema:
      out.reply.append(config::schema());
      out.reply.push_back('\n');
      return out;
    case Verb::run:
      for (const hotkeys::Hotkey& b : bindings) {
        if (!b.name || *b.name != request.argument) continue;
        out.reply = reply_ok;
        if (b.command) {
          out.worker = Worker::run;
          out.command = *b.command;
        }
        return out;
      }
      out.reply = reply_unknown;
      return out;
    case Verb::exec:
      if (Result<hotkeys::Command> command = parse_command(request.argument)) {
        out.reply = reply_ok;
        out.worker = Worker::exec;
        out.command = std::move(*command);
      } else {
        out.reply = reply_parse;
      }
      return out;
    case Verb::bad_request: break;
  }
  out.reply = reply_bad_request;
  return out;
}

}  // namespace zimbrel::event_tap::socket
