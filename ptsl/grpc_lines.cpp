// gRPC's own log lines (those GRPC_VERBOSITY and GRPC_TRACE let through) go where the library's
// other lines go: its queue, written by its thread, so that no command waits on them. Left to
// itself, gRPC writes each one to standard error from whichever thread logs it, a command's
// among them, and waits there while nobody reads. An error line is written at once where standard
// error takes it without waiting; where it does not, it is queued and waited for, a second at
// most. The log function is the process's: a program that loads the library and uses gRPC itself
// gets its own lines so too.
//
// A line reads "grpc: <E|I|D> <file>:<line>: <message>", the message escaped as every text from
// outside the program is (a message of several lines stays one), and cut to a bound, so that
// each line fits one write that a pipe keeps whole.
#include <grpc/support/log.h>

#include <string>
#include <string_view>

#include "base/utf8.hpp"
#include "stderr_line.hpp"

namespace ptsl {

namespace {

// What of a message is kept: enough for any message gRPC writes but a dump, which is cut. Even
// escaped whole (4 bytes a byte at most), it leaves a line within PIPE_BUF, which a pipe takes in
// one write, for any of gRPC's file names.
constexpr std::size_t message_bytes = 1000;

char severity_letter(gpr_log_severity severity) {
  switch (severity) {
    case GPR_LOG_SEVERITY_DEBUG: return 'D';
    case GPR_LOG_SEVERITY_INFO: return 'I';
    case GPR_LOG_SEVERITY_ERROR: return 'E';
  }
  return '?';
}

// Where a text of valid or invalid UTF-8 may be cut at or before `at` without splitting a
// character: back over the continuation bytes of the one `at` falls in, three at most. Past that
// they belong to no character (the text is not UTF-8 there), and it is cut at `at` itself.
std::size_t cut_point(std::string_view text, std::size_t at) {
  auto continues = [&](std::size_t i) { return (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80; };
  if (at >= text.size()) return at;
  for (std::size_t back = 0; back < 4 && at >= back; ++back) {
    if (!continues(at - back)) return at - back;
  }
  return at;
}

void on_grpc_line(gpr_log_func_args* args) {
  try {
    std::string_view file = args->file != nullptr ? args->file : "";
    file.remove_prefix(file.rfind('/') == std::string_view::npos ? 0 : file.rfind('/') + 1);
    std::string_view message = args->message != nullptr ? args->message : "";
    const bool cut = message.size() > message_bytes;
    if (cut) message = message.substr(0, cut_point(message, message_bytes));

    std::string line = "grpc: ";
    line += severity_letter(args->severity);
    line += ' ';
    zimbrel::utf8::append_escaped(line, file);
    line += ':';
    line += std::to_string(args->line);
    line += ": ";
    zimbrel::utf8::append_escaped(line, message);
    if (cut) line += " [cut]";
    line += '\n';
    start_lines();  // a program may start gRPC before its first request (a service of its own)
    // gRPC ends the process on an internal fault right after its error line (GPR_ASSERT): such a
    // line is written, or waited for within a bound, before the call returns.
    if (args->severity == GPR_LOG_SEVERITY_ERROR) {
      write_stderr_line_at_once(line);
    } else {
      write_stderr_line(line);
    }
  } catch (...) {
    // Out of memory for the line: it is lost, and gRPC goes on.
  }
}

// Set as the library is loaded, before anything in it calls gRPC.
__attribute__((constructor)) void route_grpc_lines() { gpr_set_log_function(on_grpc_line); }

}  // namespace

}  // namespace ptsl
