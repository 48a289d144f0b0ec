#pragma once
// The control socket's answer to one request line: the reply text, and the command a worker
// is to run when the request was accepted.
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "vocab/hotkeys/command.hpp"
#include "vocab/hotkeys/hotkey.hpp"

namespace zimbrel::event_tap::socket {

enum class Worker {
  none,
  run,   // "RUN": reports errors as "socket cmd failed: "
  exec,  // "EXEC": reports errors as "socket exec failed: "
};

struct Answer {
  std::string reply;
  Worker worker = Worker::none;
  std::optional<hotkeys::Command> command;  // set exactly when `worker` is not none
};

// Reads one command in the JSON form, tolerant of unknown members; only white space may
// follow it.
Result<hotkeys::Command> parse_command(std::string_view json);

// Answers a request line as framed (before trimming), against the bindings in force.
// "LIST": the name of every binding that is named and carries a command; "SCHEMA": the command
// schema and a newline; "RUN <name>": the first binding with exactly that name; "EXEC <json>":
// one command. The reply is "OK\n" for an accepted command, which the caller starts.
Answer answer(std::string_view line, std::span<const hotkeys::Hotkey> bindings);

}  // namespace zimbrel::event_tap::socket
