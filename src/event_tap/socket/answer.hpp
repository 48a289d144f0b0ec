#pragma once
// The control socket's answer to one request line: the reply, and the command a worker is to run
// when the request was accepted.
#include <optional>
#include <span>
#include <string_view>

#include "base/error.hpp"
#include "event_tap/socket/reply.hpp"
#include "event_tap/socket/request.hpp"
#include "vocab/hotkeys/command.hpp"
#include "vocab/hotkeys/hotkey.hpp"

namespace zimbrel::event_tap::socket {

enum class Worker {
  none,
  run,   // "RUN": reports errors as "socket cmd failed: "
  exec,  // "EXEC": reports errors as "socket exec failed: "
};

struct Answer {
  Reply reply;
  Worker worker = Worker::none;
  std::optional<hotkeys::Command> command;  // set exactly when `worker` is not none
};

// Reads one command in the JSON form, tolerant of unknown members; only white space may
// follow it.
Result<hotkeys::Command> parse_command(std::string_view json);

// The reply to "LIST": the name of every binding that is named and carries a command, each with
// its newline, in one text of its own (the server keeps one per binding table and shares it).
// Throws std::bad_alloc.
Reply list_reply(std::span<const hotkeys::Hotkey> bindings);

// Answers a request against the bindings in force. "LIST": `list_reply`; "SCHEMA": the command
// schema and a newline (a text kept for the process); "RUN <name>": the first binding with
// exactly that name; "EXEC <json>": one command. The reply is "OK\n" for an accepted command,
// which the caller starts. Throws std::bad_alloc.
Answer answer(const Request& request, std::span<const hotkeys::Hotkey> bindings);
// The same for a request line as framed (before trimming).
Answer answer(std::string_view line, std::span<const hotkeys::Hotkey> bindings);

}  // namespace zimbrel::event_tap::socket
